# Sourced by the scripts: wd_build_dir ROOT prints the build folder that
# scripts/build uses for the current environment (WD_BUILD_DIR, or build/ and
# build-<sanitizer>/ when WD_SANITIZE is set).
wd_build_dir() {
  local sanitize=${WD_SANITIZE:-OFF}
  echo "${WD_BUILD_DIR:-$1/build$([[ $sanitize == OFF ]] || echo "-$sanitize")}"
}
