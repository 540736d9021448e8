# What another user can do to `run`, `exec` and `build` through a shared
# directory: two real users (setpriv gives any user and group id), a victim
# who runs pellux and an attacker who plants files in a directory with the
# mode of /tmp (1777), with the real nim. Planted code that runs leaves a
# mark in a directory anyone may write to; no mark may appear. Needs root to
# switch users (as CI has); otherwise it is skipped (status 77).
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

# Every attack starts inside $WORK. Under a TMPDIR that other users cannot
# enter, none could start, the checks would pass for nothing, and an
# attacker waiting for a file it cannot see would never stop.
if ! as "$attacker" test -w "$marks"; then
  echo "the attack tests need a TMPDIR that other users can enter; ${TMPDIR:-/tmp} is closed to them" >&2
  exit 1
fi

# shared NAME: a fresh directory with the mode of /tmp.
shared() {
  mkdir -m 1777 "$WORK/$1"
  printf '%s' "$WORK/$1"
}

# victim_do TMPDIR SHELL-COMMAND: the victim runs the command from its home,
# where "$pellux" names pellux; out, err and status as with run.
victim_do() {
  (cd "$home" && as "$victim" env TMPDIR="$1" pellux="$WORK/bin/pellux" sh -c "$2") >"$WORK/.out" 2>"$WORK/.err"
  status=$?
  IFS= read -r -d '' out <"$WORK/.out"
  IFS= read -r -d '' err <"$WORK/.err"
}

# victim_run TMPDIR [SHELL COMMAND BEFORE pellux]: the victim runs hello.clj
# from its home. A hang ends after 30 seconds.
victim_run() { victim_do "$1" "${2:-:}; exec timeout 30 \"\$pellux\" run hello.clj"; }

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

# A name taken by someone else cannot stop the victim for good: the build
# goes to a fresh directory of a name nobody could know in advance, with a
# note, and nothing lands in what the attacker prepared.
dir=$(shared squat)
as "$attacker" mkdir -m 777 "$dir/pellux-$victim"
plant_code "$dir/pellux-$victim"
victim_run "$dir"
expect_hello "squatted private directory"
no_marks "squatted private directory"
built=$(printf '%s' "$out" | head -n 1)
built=${built#Generated: }
built=${built%/hello_generated.nim}
case "$built" in
  "$dir/pellux-$victim-"??????) ;;
  *) fail "squatted private directory: built in $built" ;;
esac
expect "squatted private directory: the note" \
  "pellux: note: $dir/pellux-$victim is not a private directory of yours (it belongs to user $attacker), so the build is in $built instead" \
  "$(printf '%s' "$err" | head -n 1)"
expect "squatted private directory: the fresh one's mode and owner" "700 $victim" "$(stat -c '%a %u' "$built")"
expect "squatted private directory: nothing of the victim's in it" \
  "config.nims hello_generated.nims sequtils.nim strutils.nim" "$(ls "$dir/pellux-$victim" | tr '\n' ' ' | sed 's/ $//')"
# The next build goes to the same one, where nim's cache is, rather than
# leaving a directory behind at every run; a look-alike of the attacker's
# own is passed over.
as "$attacker" mkdir -m 700 "$dir/pellux-$victim-aaaaaa"
victim_run "$dir"
expect_hello "squatted private directory, again"
expect "squatted private directory, again: built in" "Generated: $built/hello_generated.nim" \
  "$(printf '%s' "$out" | head -n 1)"

dir=$(shared squat-link)
as "$attacker" sh -c "mkdir -m 777 '$dir/theirs' && ln -s theirs '$dir/pellux-$victim'"
victim_run "$dir"
expect_hello "private directory as a link"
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

# ---- A directory that is missing, or whose path goes through a link ----------------

# A TMPDIR that does not exist yet when pellux starts, made by the attacker
# while pellux reads its input (a FIFO here, as long as a large program's
# translation takes): which directory to use is decided when the module is
# written, not before the input is read.
dir=$(shared toctou)
as "$victim" mkfifo "$home/in.clj"
victim_do "$dir/later" "exec timeout 300 \"\$pellux\" exec in.clj" &
victim_pid=$!
sleep 1
as "$attacker" mkdir -m 777 "$dir/later"
plant_code "$dir/later"
printf '(println "victim program")\n' > "$home/in.clj"
wait "$victim_pid"
IFS= read -r -d '' out <"$WORK/.out"
IFS= read -r -d '' err <"$WORK/.err"
no_marks "TMPDIR made by the attacker meanwhile"
expect "TMPDIR made by the attacker meanwhile: refusal" \
  "Error: Refusing to build in $dir/later/pellux-$victim: another user can replace $dir/later" "$(last_line "$err")"
rm -f "$home/in.clj"

# "/.." after a link: the directory checked is the one built in, which is
# the one the path names as it reads (the holder of the link), never the
# link target's parent.
dir=$(shared dotdot)
as "$victim" sh -c "mkdir -m 700 '$home/tmpx' && ln -s '$home/tmpx' '$dir/vlink'"
plant_code "$dir"
victim_run "$dir/vlink/.."
expect_hello "TMPDIR with .. after a link"
no_marks "TMPDIR with .. after a link"
expect "TMPDIR with .. after a link: built in" "Generated: $dir/pellux-$victim/hello_generated.nim" \
  "$(printf '%s' "$out" | head -n 1)"

# ---- nim's cache under a careless umask --------------------------------------------

# A build directory of the victim's own that others may enter: nim's cache
# there is pellux's, closed to others, and so is every file nim writes.
as "$victim" mkdir -m 755 "$home/vt"
victim_do "$home/vt" "umask 000; exec timeout 300 \"\$pellux\" exec hello.clj"
expect "cache under umask 000: status" 0 "$status"
expect "cache under umask 000: output" $'hello\n' "$out"
expect "cache under umask 000: the cache's mode" 700 "$(stat -c %a "$home/vt/exec-cache/pellux_program_nimcache")"
open_files=$(find "$home/vt/exec-cache" -perm /077 -printf '%f ')
[ -n "$(find "$home/vt/exec-cache/programs" -type f)" ] || fail "cache under umask 000: no program kept"
[ -z "$open_files" ] || fail "cache under umask 000: open to others: $open_files"

# ---- build's outputs in a shared directory --------------------------------------

# Another user's link at the module's name, or at the runtime's beside it,
# is never followed, whatever fs.protected_symlinks says: pellux resolves
# these links itself.
for name in out.nim pellux_runtime.nim; do
  dir=$(shared "build-link-$name")
  as "$attacker" ln -s "$home/precious" "$dir/$name"
  victim_do "$home" "exec \"\$pellux\" build hello.clj '$dir/out.nim'"
  expect "build, attacker's link at $name: status" 1 "$status"
  expect "build, attacker's link at $name: report" "Error: unhandled exception: cannot open: $dir/$name [IOError]" \
    "$(last_line "$err")"
  [ "$(cat "$home/precious")" = precious ] || fail "build, attacker's link at $name: the victim's file was overwritten"
  expect "build, attacker's link at $name: nothing written" "$name" "$(ls -A "$dir")"
done

# A regular file the attacker left where root's build puts the runtime:
# never replaced (root may replace anything), nor given to them, and the
# module, which would import it, not written either.
dir=$(shared build-theirs)
as "$attacker" sh -c "umask 000; echo '# placeholder' > '$dir/pellux_runtime.nim'"
run build "$home/hello.clj" "$dir/root_out.nim"
expect "build as root, attacker's runtime: status" 1 "$status"
expect "build as root, attacker's runtime: report" \
  "Error: unhandled exception: cannot open: $dir/pellux_runtime.nim [IOError]" "$(last_line "$err")"
expect "build as root, attacker's runtime: kept as it was" "$attacker # placeholder" \
  "$(stat -c %u "$dir/pellux_runtime.nim") $(cat "$dir/pellux_runtime.nim")"
[ -e "$dir/root_out.nim" ] && fail "build as root, attacker's runtime: the module was written"

# ---- A directory shared through an ACL ------------------------------------------------

# The mode bits of a directory with an ACL show its mask; the entry naming
# the attacker is what lets them write. Root is the victim here: a user
# whose own group holds nobody else, as on most systems. The directory lies
# beside the binary, away from /tmp: below a directory that everyone may
# write to, nim would skip the configuration above it anyway.
if command -v setfacl >/dev/null; then
  proj=$(mktemp -d "$(dirname "$PELLUX")/pellux-acl.XXXXXX")
  trap 'chmod -R u+rwx "$WORK" 2>/dev/null; rm -rf "$WORK" "$proj"' EXIT
  chmod 700 "$proj"
  setfacl -m "u:$attacker:rwx" "$proj"
  printf '(println "hello")\n' > "$proj/p.clj"
  plant_code "$proj"
  cd "$proj"
  TMPDIR=. run exec p.clj
  cd "$WORK"
  expect "ACL-shared directory as TMPDIR: status" 1 "$status"
  expect "ACL-shared directory as TMPDIR: refusal" \
    "Error: Refusing to build in ./pellux-0: another user can replace ." "$(last_line "$err")"
  no_marks "ACL-shared directory as TMPDIR"
  mkdir -m 700 "$proj/build"
  TMPDIR=$proj/build run run "$proj/p.clj"
  expect "private TMPDIR inside an ACL-shared directory: refusal" \
    "Error: Refusing to build in $proj/build: another user can replace $proj" "$(last_line "$err")"
  no_marks "private TMPDIR inside an ACL-shared directory"

  # A default ACL hands its entries to every file made in the directory,
  # whatever the umask: the executable nim links would be open to the
  # attacker from its first byte until it runs. The attacker may look in
  # here, and tries to open for writing every file that appears.
  as "$victim" mkdir -m 700 "$home/dvt"
  setfacl -m "u:$attacker:rx" -m "d:u:$attacker:rwx" "$home/dvt"
  as "$attacker" bash -c 'until [ -e "$3" ]; do for f in "$1"/* "$1"/*/*; do
      [ -f "$f" ] && { : >> "$f"; } 2>/dev/null && : > "$2/written-${f##*/}"; done; done' \
    _ "$home/dvt" "$marks" "$WORK/stop-grabbing" &
  grabber=$!
  victim_run "$home/dvt"
  : > "$WORK/stop-grabbing"
  wait "$grabber"
  expect_hello "TMPDIR whose default ACL lets another user write"
  no_marks "TMPDIR whose default ACL lets another user write"
  expect "TMPDIR whose default ACL lets another user write: built in" \
    "Generated: $home/dvt/pellux-$victim/hello_generated.nim" "$(printf '%s' "$out" | head -n 1)"
else
  echo "note: setfacl is missing (the acl package); the ACL checks are skipped" >&2
fi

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
