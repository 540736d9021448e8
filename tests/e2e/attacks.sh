# What another user can do to `run` through a shared temporary directory:
# two real users (setpriv gives any user and group id), a victim who runs
# pellux and an attacker who plants files in a directory with the mode of
# /tmp (1777), with the real nim. Planted code that runs leaves a mark in a
# directory anyone may write to; no mark may appear. Needs root to switch
# users (as CI has); otherwise it is skipped (status 77).
source "$(dirname "$0")/lib.bash"
unset TEMP TMP TEMPDIR
command -v nim >/dev/null || { echo "nim is not installed" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "skipped: acting as two users needs root and setpriv" >&2
  exit 77
fi

victim=4242
attacker=4343
chmod 755 "$WORK"
mkdir bin
cp "$PELLUX" bin/pellux
chmod 755 bin bin/pellux
home=$WORK/home
mkdir "$home"
chown "$victim:$victim" "$home"
marks=$WORK/marks
mkdir -m 1777 "$marks"

as() {
  local uid=$1
  shift
  setpriv --reuid="$uid" --regid="$uid" --clear-groups env HOME="$home" "$@"
}

# shared NAME: a fresh directory with the mode of /tmp.
shared() {
  mkdir -m 1777 "$WORK/$1"
  printf '%s' "$WORK/$1"
}

# victim_run TMPDIR [SHELL COMMAND BEFORE pellux]: the victim runs hello.clj
# from its home; out, err and status as with run. A hang ends after 30 seconds.
victim_run() {
  (cd "$home" && as "$victim" env TMPDIR="$1" sh -c "${2:-:}; exec timeout 30 '$WORK/bin/pellux' run hello.clj") \
    >"$WORK/.out" 2>"$WORK/.err"
  status=$?
  IFS= read -r -d '' out <"$WORK/.out"
  IFS= read -r -d '' err <"$WORK/.err"
}

# The victim's files that planted links point at.
as "$victim" sh -c "printf '(println \"hello\")\n' > '$home/hello.clj'; printf 'precious\n' > '$home/precious'"

expect_hello() {
  expect "$1: status" 0 "$status"
  expect "$1: program output" hello "$(last_line "$out")"
  [ "$status" -eq 0 ] || printf '%s' "$err" | tail -n 5 | sed 's/^/  /' >&2
}

no_marks() {
  [ -z "$(ls -A "$marks")" ] || fail "$1: planted code ran as the victim: $(ls "$marks" | tr '\n' ' ')"
  rm -f "$marks"/*
}

precious_kept() {
  expect "$1: the victim's file" precious "$(cat "$home/precious")"
}

# ---- Configuration files and modules that nim would read -----------------------

# nim reads config.nims, nim.cfg and MODULE.nims from the module's directory
# and every directory above it, and finds imported modules in the module's
# directory first.
plant_code() {
  as "$attacker" sh -c "
    printf 'writeFile(\"$marks/config.nims\", \"ran\")\n' > '$1/config.nims'
    printf 'writeFile(\"$marks/hello_generated.nims\", \"ran\")\n' > '$1/hello_generated.nims'
    printf 'static: writeFile(\"$marks/strutils.nim\", \"ran\")\n' > '$1/strutils.nim'
    printf 'static: writeFile(\"$marks/sequtils.nim\", \"ran\")\n' > '$1/sequtils.nim'"
}

dir=$(shared code)
plant_code "$dir"
victim_run "$dir"
expect_hello "planted code, default directory"
no_marks "planted code, default directory"
expect "planted code: the private directory" "Generated: $dir/pellux-$victim/hello_generated.nim" \
  "$(printf '%s' "$out" | head -n 1)"
expect "planted code: private directory mode and owner" "700 $victim" "$(stat -c '%a %u' "$dir/pellux-$victim")"

# A private temporary directory of the victim's own below the shared one:
# the shared one is still a parent whose configuration nim would read.
dir=$(shared parent)
plant_code "$dir"
as "$victim" mkdir -m 700 "$dir/mine"
victim_run "$dir/mine"
expect_hello "planted code above a private TMPDIR"
no_marks "planted code above a private TMPDIR"
expect "private TMPDIR: files kept in it" "Generated: $dir/mine/hello_generated.nim" "$(printf '%s' "$out" | head -n 1)"
expect "private TMPDIR: parent configuration skipped" \
  "Compiling: nim c --skipParentCfg:on --nimcache:$dir/mine/hello_generated_nimcache -o:$dir/mine/hello_generated $dir/mine/hello_generated.nim" \
  "$(printf '%s' "$out" | sed -n 2p)"

# ---- The private directory, prepared by the attacker --------------------------------

dir=$(shared squat)
as "$attacker" mkdir -m 777 "$dir/pellux-$victim"
plant_code "$dir/pellux-$victim"
victim_run "$dir"
expect "squatted private directory: status" 1 "$status"
expect "squatted private directory: refusal" \
  "Error: Refusing to build in $dir/pellux-$victim: it is not a directory of the current user closed to everyone else" \
  "$(last_line "$err")"
expect "squatted private directory: nothing printed" "" "$out"
no_marks "squatted private directory"

dir=$(shared squat-link)
as "$attacker" sh -c "mkdir -m 777 '$dir/theirs' && ln -s theirs '$dir/pellux-$victim'"
victim_run "$dir"
expect "private directory as a link: status" 1 "$status"
expect "private directory as a link: refusal" \
  "Error: Refusing to build in $dir/pellux-$victim: another user can replace $dir/pellux-$victim" \
  "$(last_line "$err")"
[ -z "$(ls -A "$dir/theirs")" ] || fail "private directory as a link: the victim wrote into the attacker's directory"

# A temporary directory that another user can swap for one of their own.
open=$WORK/open
mkdir -m 777 "$open"
as "$victim" mkdir -m 700 "$open/mine"
victim_run "$open/mine"
expect "replaceable TMPDIR: status" 1 "$status"
expect "replaceable TMPDIR: refusal" "Error: Refusing to build in $open/mine: another user can replace $open" \
  "$(last_line "$err")"

# ---- Links and FIFOs at the names of the files ---------------------------------------

# The linker writes the executable through a link planted at its path.
dir=$(shared exe-link)
as "$attacker" ln -s "$home/precious" "$dir/hello_generated"
victim_run "$dir"
expect_hello "symbolic link at the executable's path"
precious_kept "symbolic link at the executable's path"

dir=$(shared module-link)
as "$attacker" ln -s "$home/precious" "$dir/hello_generated.nim"
victim_run "$dir"
expect_hello "symbolic link at the module's path"
precious_kept "symbolic link at the module's path"

# A hard link shares the victim's file; the kernel lets a user link only
# files they may write (protected_hardlinks), so root plants it here, as an
# attacker could where that protection is off.
dir=$(shared module-hardlink)
ln "$home/precious" "$dir/hello_generated.nim"
victim_run "$dir"
expect_hello "hard link at the module's path"
precious_kept "hard link at the module's path"

# Opening a FIFO for writing waits for a reader that never comes.
dir=$(shared fifo)
as "$attacker" mkfifo -m 666 "$dir/hello_generated.nim"
victim_run "$dir"
expect_hello "FIFO at the module's path"

# In a directory of the victim's own, links and FIFOs that are there anyway
# are refused, never written through.
own=$home/own
as "$victim" mkdir -m 700 "$own"
for kind in hardlink fifo; do
  if [ "$kind" = hardlink ]; then
    as "$victim" ln "$home/precious" "$own/hello_generated.nim"
  else
    as "$victim" mkfifo "$own/hello_generated.nim"
  fi
  victim_run "$own"
  expect "$kind in the victim's own directory: status" 1 "$status"
  expect "$kind in the victim's own directory" \
    "Error: unhandled exception: cannot open: $own/hello_generated.nim [IOError]" "$(last_line "$err")"
  precious_kept "$kind in the victim's own directory"
  rm -f "$own/hello_generated.nim"
done

# ---- Permissions under a careless umask -----------------------------------------------

for mask in 000 002; do
  dir=$(shared "umask$mask")
  victim_run "$dir" "umask $mask"
  expect_hello "umask $mask"
  build=$dir/pellux-$victim
  expect "umask $mask: modes of the directory, module and lock" "700 600 600" \
    "$(stat -c %a "$build" "$build/hello_generated.nim" "$build/hello_generated.lock" 2>&1 | tr '\n' ' ' | sed 's/ $//')"
  perms=$(stat -c %a "$build/hello_generated")
  case "$perms" in *[2367]? | *[2367]) fail "umask $mask: executable writable by others: $perms" ;; esac
done

# ---- Paths that nim rewrites ----------------------------------------------------------------

# nim substitutes $projectname (and $nim, $home...) in the -o: path.
mkdir -m 700 "$WORK/d\$projectname"
TMPDIR="$WORK/d\$projectname" run run "$home/hello.clj"
expect "dollar in the directory: status" 1 "$status"
expect "dollar in the directory: refusal" \
  "Error: Refusing to build in $WORK/d\$projectname: nim would expand the \"\$\" in its path" "$(last_line "$err")"
expect "dollar in the directory: nothing printed" "" "$out"
[ -e "$WORK/dhello_generated" ] && fail "dollar in the directory: nim wrote to the expanded path"

# ---- Two runs at the same time ---------------------------------------------------------------

# Two programs with the same name, built at the same time, many times: in one
# temporary directory, and in two different ones (nim's default cache is
# keyed by the module name alone).
mkdir -p same/a same/b
printf '(println "program a")\n' > same/a/prog.clj
printf '(println "program b")\n' > same/b/prog.clj
together=$(shared together)
mkdir -m 700 apart-a apart-b
for round in 1 2 3 4 5 6; do
  for where in together apart; do
    if [ "$where" = together ]; then
      ta=$together tb=$together
    else
      ta=$WORK/apart-a tb=$WORK/apart-b
    fi
    TMPDIR=$ta "$PELLUX" run same/a/prog.clj > a.out 2>&1 &
    TMPDIR=$tb "$PELLUX" run same/b/prog.clj > b.out 2>&1 &
    wait
    expect "same name $where, round $round: a ran its own program" "program a" "$(last_line "$(cat a.out)")"
    expect "same name $where, round $round: b ran its own program" "program b" "$(last_line "$(cat b.out)")"
  done
done
finish
