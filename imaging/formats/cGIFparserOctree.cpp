// cGIFparser, adaptive palette: a colour octree that halves the red, green and blue ranges at each
// level and folds its deepest reducible node whenever there are more leaves than palette entries.
#include "imaging/formats/cGIFparserWriter.h"

#include <cmath>
#include <exception>

bool cGIFparser::BuildOctreePalette(WriterState& st, int depth)
{
    try {
        const int32_t limit = st.alphaKind != 0 ? 255 : 256;
        Octree tree;
        tree.maxDepth = depth < 1 ? 1 : depth;
        tree.reducible.assign(static_cast<size_t>(tree.maxDepth) + 1, 0);
        tree.nodes.resize(51);
        tree.nodesInUse = 1;

        for (int32_t value : st.colors) {
            if (value < 0)
                continue;
            AddColorToNode(tree, 1, 1, 0, 255, 0, 255, 0, 255, value & 0xFF, value >> 8 & 0xFF,
                           value >> 16 & 0xFF);
            while (tree.leafCount > limit)
                if (!ReduceOctree(tree))
                    break;
            if (tree.leafCount > limit)
                return false;
        }

        int count = 0;
        for (size_t n = 1; n < tree.nodes.size(); ++n) {
            const Octree::Node& node = tree.nodes[n];
            if (!node.leaf || node.count <= 0)
                continue;
            ++count;
            st.palette[count] = static_cast<int32_t>(node.redSum / node.count + 256 * (node.greenSum / node.count) +
                                                     65536 * (node.blueSum / node.count));
        }
        if (st.alphaKind != 0)
            st.palette[++count] = 0;  // the transparent entry
        st.paletteCount = count;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void cGIFparser::AddColorToNode(Octree& tree, int32_t node, int level, int redLow, int redHigh,
                                int greenLow, int greenHigh, int blueLow, int blueHigh, int red,
                                int green, int blue)
{
    // Each channel's range splits at its middle, taken to the nearest whole number (halves to
    // even): from 0..255 the middle is 128, and 128 itself belongs to the lower half.
    auto split = [](int& low, int& high, int value) {
        const int sum = low + high;
        const int mid = (sum >> 1) + ((sum & 1) & (sum >> 1 & 1));  // x.5 goes to the even side
        if (value > mid) {
            low = mid;
            return 1;
        }
        high = mid;
        return 0;
    };
    const int index = split(redLow, redHigh, red) + 2 * split(greenLow, greenHigh, green) +
                      4 * split(blueLow, blueHigh, blue);

    if (tree.nodes[node].child[index] == 0) {
        const int32_t created = NewNode(tree);
        Octree::Node& fresh = tree.nodes[created];
        fresh = Octree::Node{};
        fresh.leaf = level == tree.maxDepth;
        tree.nodes[node].child[index] = created;
        ++tree.nodes[node].count;
    }
    const int32_t childNumber = tree.nodes[node].child[index];
    Octree::Node& child = tree.nodes[childNumber];
    if (child.leaf) {
        if (child.count == 0)
            ++tree.leafCount;
        ++child.count;
        child.redSum += red;
        child.greenSum += green;
        child.blueSum += blue;
        return;
    }
    if (!child.listed) {
        child.next = tree.reducible[level];
        tree.reducible[level] = childNumber;
        child.listed = true;
    }
    AddColorToNode(tree, childNumber, level + 1, redLow, redHigh, greenLow, greenHigh, blueLow,
                   blueHigh, red, green, blue);
}

bool cGIFparser::ReduceOctree(Octree& tree)
{
    int level = tree.maxDepth;
    while (level >= 1 && tree.reducible[level] == 0)
        --level;
    if (level < 1)
        return false;
    // The node listed most recently at the deepest level becomes a leaf holding its children.
    const int32_t number = tree.reducible[level];
    tree.reducible[level] = tree.nodes[number].next;
    int64_t red = 0, green = 0, blue = 0, count = 0;  // (a leaf may hold every pixel of the image)
    for (int i = 0; i < 8; ++i) {
        const int32_t c = tree.nodes[number].child[i];
        if (!c)
            continue;
        const Octree::Node& child = tree.nodes[c];
        red += child.redSum;
        green += child.greenSum;
        blue += child.blueSum;
        count += child.count;
        FreeNode(tree, c);
        --tree.leafCount;
        tree.nodes[number].child[i] = 0;
    }
    Octree::Node& node = tree.nodes[number];
    node.redSum = red;
    node.greenSum = green;
    node.blueSum = blue;
    node.count = count;
    node.leaf = true;
    ++tree.leafCount;
    return true;
}

void cGIFparser::FreeNode(Octree& tree, int32_t node)
{
    Octree::Node& n = tree.nodes[node];
    n.next = tree.freeHead;
    tree.freeHead = node;
    n.leaf = false;
    n.listed = false;
    --tree.nodesInUse;
}

int32_t cGIFparser::NewNode(Octree& tree)
{
    ++tree.nodesInUse;
    if (tree.freeHead) {
        const int32_t number = tree.freeHead;
        Octree::Node& n = tree.nodes[number];
        tree.freeHead = n.next;
        for (int32_t& c : n.child)
            c = 0;
        return number;
    }
    // Without free nodes every number below nodesInUse is taken.
    const int32_t number = tree.nodesInUse;
    if (static_cast<size_t>(number) >= tree.nodes.size())
        tree.nodes.resize(static_cast<size_t>(std::nearbyint(number * 1.1)) + 1);
    return number;
}
