#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` on the build folder, then
#   - dpkg-deb -c lists every program of the list under /usr/bin and its manual page;
#   - the control data names the package, the version and the runtime dependencies;
#   - the package extracted into a throw-away root gives programs that answer --version and a
#     kavo that runs the bundled example;
#   - dpkg --root installs it into an empty root and lists every program.
#   deb_package.sh BUILD_DIR VERSION PROGRAM...
set -uo pipefail
build=${1:?BUILD_DIR}
version=${2:?VERSION}
shift 2
unset DISPLAY WAYLAND_DISPLAY
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls -l "$tmp/out"; echo "FAIL: not one .deb"; exit 1; }
deb=${debs[0]}

dpkg-deb -c "$deb" | awk '{print $NF}' >"$tmp/files"
for prog in "$@"; do
  grep -qx "./usr/bin/$prog" "$tmp/files" || fail "$prog is not in the package"
  grep -qx "./usr/share/man/man1/$prog.1" "$tmp/files" ||
    grep -qx "./usr/share/man/man1/$prog.1.gz" "$tmp/files" || fail "no manual page of $prog in the package"
done

[ "$(dpkg-deb -f "$deb" Package)" = "kavo-toolkit" ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
needed=(libfftw3-double3 gnuplot-x11)
case " $* " in *" morv "*) needed+=(libgtk2.0-0) ;; esac
for dep in "${needed[@]}"; do
  case ", $depends," in *", $dep"[\ ,\|]*) ;; *) fail "Depends lacks $dep: $depends" ;; esac
done

root="$tmp/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
for prog in "$@"; do
  v=$("$root/usr/bin/$prog" --version 2>&1)
  [ "$v" = "$prog (kavo toolkit) $version" ] || fail "packaged $prog --version: [$v]"
done
mkdir "$tmp/run"
cp "$root"/usr/share/kavo-toolkit/examples/tracer/*.inp "$tmp/run/"
(cd "$tmp/run" && "$root/usr/bin/kavo" >stdout.txt 2>&1) || fail "packaged kavo on the example: status $?"
[ -s "$tmp/run/echo.out" ] || fail "packaged kavo wrote no echo.out"

# Installed with dpkg into an empty root: its dependencies live on the real system, so only
# they are forced; the package database of that root must then list every program.
droot="$tmp/dpkg-root"
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates"
touch "$droot/var/lib/dpkg/status"
dpkg --root="$droot" --force-depends --force-not-root -i "$deb" >"$tmp/dpkg.log" 2>&1 ||
  { cat "$tmp/dpkg.log"; fail "dpkg --root -i"; }
dpkg --root="$droot" -L kavo-toolkit >"$tmp/listed" 2>&1 || fail "dpkg -L after the install"
for prog in "$@"; do
  grep -qx "/usr/bin/$prog" "$tmp/listed" || fail "dpkg does not list /usr/bin/$prog"
  v=$("$droot/usr/bin/$prog" --version 2>&1)
  [ "$v" = "$prog (kavo toolkit) $version" ] || fail "dpkg-installed $prog --version: [$v]"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "package $(basename "$deb") checked ($# programs)"
