# Sourced first by the scripts that run Wine: runs the calling script again without address
# randomisation, when the system allows it.
# Debian's Wine starts its programs without Wine's preloader, so the loader's heap lies at a random
# place within 1 GB above the loader, and about one start in five thousand it covers the fixed
# address of Windows' shared user data page: Wine then ends the program before it runs ("failed
# to map the shared user data", exit code 1). Without randomisation the heap lies 48 MB below that
# page in every process, and every process a script starts inherits the setting.
if [[ -z "${VELMORA_FIXED_LAYOUT:-}" ]] && setarch "$(uname -m)" -R true 2>/dev/null; then
  export VELMORA_FIXED_LAYOUT=1
  exec setarch "$(uname -m)" -R bash "$0" "$@"
fi
