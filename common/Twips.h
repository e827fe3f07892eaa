// Screen twips: 1440 to the logical inch, a whole number of them per pixel (the quotient is
// truncated: 15 at 96 dpi). Every conversion between twips and pixels goes through these.
#pragma once

int TwipsPerPixelX();
int TwipsPerPixelY();
