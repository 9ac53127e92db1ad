# Sourced by the benchmark scripts: the measuring tools they name,
# installed with apt-get where that can be done without asking (root, or
# sudo without a password). A tool that stays missing is done without.
have() { command -v "$1" >/dev/null 2>&1; }

install_measuring_tools() {
  local missing=() tool sudo=""
  for tool in "$@"; do
    case $tool in
      time) [ -x /usr/bin/time ] || missing+=(time) ;;
      montage) have montage || missing+=(imagemagick) ;;
      *) have "$tool" || missing+=("$tool") ;;
    esac
  done
  ((${#missing[@]})) && have apt-get || return 0
  if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || return 0
    sudo="sudo -n"
  fi
  echo "installing: ${missing[*]}"
  { $sudo apt-get update -qq && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"; } \
    >/dev/null 2>&1 || echo "could not install: ${missing[*]}"
}

# Milliseconds of one run of the shell function or command "$@".
milliseconds_of() {
  local start
  start=$(date +%s%N)
  "$@"
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}

# The median of the numbers given as arguments.
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END{print v[int((NR + 1) / 2)]}'; }

# A fresh work directory for the runs, removed on exit, with the tool's own
# stores in it and the raw code page 932 console.
enter_work_directory() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  mkdir -p user machine
  export XDG_CONFIG_HOME="$work/user" XDG_CONFIG_DIRS="$work/machine" TILEKML_CONSOLE_ENCODING=CP932
}
