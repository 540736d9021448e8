# Installation into a prefix, from the build directory of the binary under
# test, and the Debian package. cmake --install only reads the build
# directory; cpack, by contrast, first builds its project, so the package is
# made as `make package` makes it (configure, build, cpack) in a scratch
# build of its own, never in the build directory that other tests are using.
source "$(dirname "$0")/lib.bash"

BUILD=$(dirname "$PELLUX")
[ -f "$BUILD/CMakeCache.txt" ] || { echo "$BUILD is not a build directory" >&2; exit 1; }
if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb is needed: bash scripts/install-deps package" >&2
  exit 1
fi

# $(...) drops the final line feed of what the binary prints.
usage=${USAGE%$'\n'}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")

# cmake --install puts the binary and the man page under the prefix.
if cmake --install "$BUILD" --prefix "$WORK/prefix" >install.log 2>&1; then
  [ -x prefix/bin/pellux ] || fail "install: no executable bin/pellux"
  cmp -s prefix/share/man/man1/pellux.1 "$SOURCE_DIR/doc/pellux.1" ||
    fail "install: share/man/man1/pellux.1 is not doc/pellux.1"
  expect "install: the installed binary runs" "$usage" "$(prefix/bin/pellux)"
else
  fail "cmake --install"
  sed 's/^/  /' install.log >&2
fi

# The Debian package.
if cmake -S "$SOURCE_DIR" -B "$WORK/package-build" -DPELLUX_TESTS=OFF >cpack.log 2>&1 &&
  cmake --build "$WORK/package-build" -j2 --target pellux >>cpack.log 2>&1 &&
  cpack --config "$WORK/package-build/CPackConfig.cmake" -B "$WORK/package" >>cpack.log 2>&1; then
  debs=(package/*.deb)
  expect "cpack: one package" 1 "${#debs[@]}"
  deb=${debs[0]}
  expect "package name" pellux "$(dpkg-deb -f "$deb" Package)"
  expect "package version" "$version" "$(dpkg-deb -f "$deb" Version)"
  expect "package maintainer" "pellux developers <dev@pellux.invalid>" "$(dpkg-deb -f "$deb" Maintainer)"
  expect "package recommends" nim "$(dpkg-deb -f "$deb" Recommends)"
  depends=$(dpkg-deb -f "$deb" Depends)
  depended=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
  # The C++ runtime is linked into the binary; the C library is shared.
  grep -qx libc6 <<<"$depended" || fail "package depends: no libc6 in '$depends'"
  while read -r library; do
    case $library in
      '' | libc6 | libstdc++6 | libgcc-s1) ;;
      *) fail "package depends on $library, not a C or C++ runtime library: '$depends'" ;;
    esac
  done <<<"$depended"

  dpkg-deb -c "$deb" | awk '{ print $1, $NF }' >contents.txt
  if ! grep -qx -- '-rwxr-xr-x ./usr/bin/pellux' contents.txt ||
    ! grep -Eqx -- '-rw-r--r-- \./usr/share/man/man1/pellux\.1(\.gz)?' contents.txt; then
    fail "package lacks ./usr/bin/pellux or ./usr/share/man/man1/pellux.1"
    sed 's/^/  /' contents.txt >&2
  fi
  # The compiled runtime, as the build left it, where the binary looks for it.
  if [ -e "$(dirname "$PELLUX")/runtime-seed/origin" ] &&
    ! grep -qx -- '-rw-r--r-- ./usr/lib/pellux/runtime-seed/@mpellux_runtime.nim.c.o' contents.txt; then
    fail "package lacks the compiled runtime in ./usr/lib/pellux/runtime-seed/"
  fi

  dpkg-deb -x "$deb" root
  expect "extracted binary prints the usage text" "$usage" "$(root/usr/bin/pellux)"
  printf '(println "from the package")\n' >p.clj
  expect "extracted binary reads" '(println "from the package")' "$(root/usr/bin/pellux read p.clj)"
  page=$(ls root/usr/share/man/man1/pellux.1* 2>/dev/null | head -n 1)
  case "$page" in
    "") : >page.1 ;;
    *.gz) gzip -dc "$page" >page.1 ;;
    *) cp "$page" page.1 ;;
  esac
  cmp -s page.1 "$SOURCE_DIR/doc/pellux.1" || fail "package: the man page is not doc/pellux.1"
else
  fail "configure, build and cpack of the package"
  sed 's/^/  /' cpack.log >&2
fi
finish
