#!/usr/bin/env bash
# sinecloud.scr as Windows runs it, under Wine on the private Xvfb display
# that with-xvfb.sh started (two monitors on an X server of its own): full screen with each way of ending it, the
# preview inside a host window, the settings dialog and the password mode;
# and the zip and the installer made from the build, as a user gets them.
#   saver_e2e.sh CASE SAVER PREVIEW_HOST FIXED_SAVER   (WINE_RUN names the Wine wrapper)
# FIXED_SAVER is the test build whose attractors are known. The zip and
# installer cases take from the environment MAKE_ARTIFACTS (the script that
# makes them), WINDOWS_BUILD (its build folder), SINECLOUD_VERSION, OBJDUMP
# and WINDRES.
set -u
case=$1 saver=$2 host=$3 fixed=$4
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  [ -n "${SINECLOUD_WINEPREFIX:-}" ] && WINEPREFIX=$SINECLOUD_WINEPREFIX wineserver -k 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($case): $*"; exit 1; }
# shellcheck source=../e2e.sh
. "$(dirname "$0")/../e2e.sh"

# Starts the saver with these arguments in the background; its exit code
# goes to $work/exit.
start_saver() {
  ( "$WINE_RUN" "$saver" "$@" > "$work/saver.log" 2>&1; echo $? > "$work/exit.part" && mv "$work/exit.part" "$work/exit" ) &
  pids+=($!)
}

# Waits up to $2 seconds for the saver to end and checks it ended with 0.
expect_exit_zero() {
  local what=$1 limit=$2
  for _ in $(seq $((limit * 10))); do
    [ -f "$work/exit" ] && break
    sleep 0.1
  done
  [ -f "$work/exit" ] || fail "$what: the saver did not end within $limit s"
  [ "$(cat "$work/exit")" = 0 ] || fail "$what: exit code $(cat "$work/exit")"
  echo "$what: ended with exit code 0"
}

# The full-screen saver: window of the screen's size, a caption that takes
# both forms and changes every frame, and the picture enlarged over the
# whole screen; with "lit", also something lit in it.
check_full_screen() {
  local lit=${1:-} window
  window=$(wait_for_name '^(#|SCREENSAVER)' 300) || fail "no saver window appeared"
  read -r width height < <(size_of "$window")
  read -r screen_w screen_h < <(size_of root)
  [ "$width x $height" = "$screen_w x $screen_h" ] || fail "window is $width x $height, screen $screen_w x $screen_h"
  echo "window $window covers the screen ($width x $height)"

  expect_captions "$window" 20

  sleep 2
  import -window root "$work/screen.png" || fail "no screenshot"
  expect_picture "$work/screen.png" "the screen" "$lit"
  echo "$window" > "$work/window"
}

# make-artifacts.sh run on this build into $work/dist.
make_artifacts() {
  "$MAKE_ARTIFACTS" "$work/dist" "$SINECLOUD_VERSION" "$WINDOWS_BUILD" > "$work/artifacts.log" 2>&1 ||
    fail "make-artifacts.sh: $(cat "$work/artifacts.log")"
  zip=$work/dist/sinecloud-$SINECLOUD_VERSION-win32.zip setup=$work/dist/sinecloud-setup-$SINECLOUD_VERSION.exe
}

# The data of value NAME under registry KEY, empty where there is none.
reg_value() {
  "$WINE_RUN" reg query "$1" /v "$2" 2> /dev/null | tr -d '\r' | sed -n "s/^ *$2 \{1,\}REG_[A-Z_]* \{1,\}//p"
}
reg_key_exists() { "$WINE_RUN" reg query "$1" > /dev/null 2>&1; }

# The file a Windows path names, found without regard to case.
unix_path() { "$WINE_RUN" winepath -u "$1" 2> /dev/null | tr -d '\r'; }

case $case in
  fullscreen-lit)
    saver=$fixed
    start_saver /s
    check_full_screen lit
    xdotool key --window "$(cat "$work/window")" space
    expect_exit_zero "$case" 10
    ;;
  fullscreen-key|fullscreen-button|fullscreen-motion)
    # The pointer rests where it is; the library ends the saver only when it moves.
    xdotool mousemove 400 300
    start_saver /s
    check_full_screen
    window=$(cat "$work/window")
    sleep 0.5
    case $case in
      fullscreen-key)
        xdotool windowfocus --sync "$window" 2> /dev/null
        # The pacing must not hold input back: once the key is in, at most
        # 100 ms pass until the last frame. (The window itself lingers: Wine
        # waits two seconds for a window manager to withdraw it.)
        stdbuf -oL xprop -spy -id "$window" WM_NAME 2> /dev/null |
          while read -r _; do echo "${EPOCHREALTIME/./}"; done > "$work/frames" &
        pids+=($!)
        sleep 1
        key=${EPOCHREALTIME/./}
        xdotool key --window "$window" space
        sleep 1
        last=$(tail -n 1 "$work/frames")
        [ "$(wc -l < "$work/frames")" -gt 10 ] || fail "no frames seen before the key"
        after=$(( (last - key) / 1000 ))
        echo "the last frame came $after ms after the key"
        [ "$after" -le 100 ] || fail "frames went on $after ms after the key, not at most 100 ms" ;;
      fullscreen-button) xdotool click 1 ;;
      fullscreen-motion) xdotool mousemove_relative 40 30 ;;
    esac
    expect_exit_zero "$case" 10
    ;;
  fullscreen-jitter)
    # A desk's jitter leaves the saver running: 2 pixels, and 8 (Wine
    # itself passes on no movement of under about 6 pixels from where the
    # pointer rests); a real movement, 30 pixels from where the pointer
    # started, still ends it.
    xdotool mousemove 400 300
    start_saver /s
    check_full_screen
    sleep 0.5
    for position in "402 300" "401 302" "408 300" "392 308" "400 292"; do
      # shellcheck disable=SC2086
      xdotool mousemove $position
      sleep 0.7
      [ -f "$work/exit" ] && fail "a movement to $position, from 400 300, ended the saver"
    done
    echo "movements of 2 and 8 pixels: still running"
    xdotool mousemove 430 300
    expect_exit_zero "$case, 30 pixels" 10
    ;;
  preview)
    "$WINE_RUN" "$host" "$(winepath -w "$saver" 2> /dev/null || echo "$saver")" 4 > "$work/host.log" 2>&1 &
    pids+=($!)
    wait "${pids[-1]}"
    status=$?
    tr -d '\r' < "$work/host.log" > "$work/host.txt"
    cat "$work/host.txt" | head -n 5
    grep -Eq '^started .* /p [0-9]+$' "$work/host.txt" || fail "the host did not start the saver"
    grep -Eq "^child WS_CHILD 152x112 caption #[0-9]+ \[" "$work/host.txt" || fail "no 152x112 child window with the caption"
    grep -Eq "^child WS_CHILD 152x112 caption .*\) [0-9]+$" "$work/host.txt" || fail "the preview caption never took the long form"
    grep -q '^saver ended, exit code 0$' "$work/host.txt" || fail "the saver did not end with 0 when its host window went: $(tail -n 1 "$work/host.txt")"
    [ "$status" -eq 0 ] || fail "host exit status $status"
    echo "preview: child window filled the host, and the saver ended with it"
    ;;
  fullscreen-rate)
    # 30 frames a second within 10%: one WM_NAME change a frame, counted
    # over 10 s once the saver runs.
    start_saver /s
    window=$(wait_for_name '^(#|SCREENSAVER)' 300) || fail "no saver window appeared"
    sleep 1
    frames=$(timeout 10 xprop -spy -id "$window" WM_NAME 2> /dev/null | wc -l)
    frames=$((frames - 1))  # the first line is the name as it stood
    echo "full screen: $frames frames in 10 s"
    [ "$frames" -ge 270 ] && [ "$frames" -le 330 ] || fail "$frames frames in 10 s, not 300 within 10%"
    ;;
  preview-rate)
    "$WINE_RUN" "$host" "$(winepath -w "$saver" 2> /dev/null || echo "$saver")" 10 rate > "$work/host.log" 2>&1
    tr -d '\r' < "$work/host.log" > "$work/host.txt"
    grep -E '^(preview rate|saver)' "$work/host.txt"
    read -r rate span < <(sed -n 's/^preview rate \([0-9.]*\) frames a second over \([0-9.]*\) s$/\1 \2/p' "$work/host.txt")
    [ -n "$rate" ] || fail "no rate measured: $(cat "$work/host.txt")"
    awk -v span="$span" 'BEGIN { exit !(span >= 10) }' || fail "the rate was measured over only $span s"
    awk -v rate="$rate" 'BEGIN { exit !(rate >= 27 && rate <= 33) }' || fail "the preview runs at $rate frames a second"
    grep -q '^saver ended, exit code 0$' "$work/host.txt" || fail "the saver did not end with 0 when its host window went"
    ;;
  two-monitors)
    # Two monitors of different sizes side by side, as RandR outputs (Wine
    # 10 takes its monitors from RandR's outputs, not from Xinerama's
    # heads): an X server with the dummy driver, whose second output gets
    # its mode from xrandr.
    if [ "$(id -u)" -ne 0 ]; then echo "the X server with two outputs needs root here: skipped"; exit 77; fi
    printf '%s\n' 'Section "Device"' ' Identifier "dummy"' ' Driver "dummy"' ' VideoRam 16384' 'EndSection' \
      'Section "Monitor"' ' Identifier "monitor"' ' HorizSync 5.0 - 1000.0' ' VertRefresh 5.0 - 200.0' 'EndSection' \
      'Section "Screen"' ' Identifier "screen"' ' Device "dummy"' ' Monitor "monitor"' ' DefaultDepth 24' \
      ' SubSection "Display"' '  Depth 24' '  Modes "640x480"' '  Virtual 1440 600' ' EndSubSection' 'EndSection' \
      'Section "ServerFlags"' ' Option "AutoAddDevices" "false"' ' Option "DontVTSwitch" "true"' 'EndSection' \
      > "$work/xorg.conf"
    fifo=$work/xorg.fifo
    mkfifo "$fifo"
    Xorg -displayfd 3 -config "$work/xorg.conf" -configdir "$work" -logfile "$work/xorg.log" -nolisten tcp -noreset \
      -novtswitch -sharevts 3> "$fifo" > "$work/xorg.out" 2>&1 &
    pids+=($!)
    read -r -t 20 number < "$fifo" || fail "the X server did not start: $(tail -n 5 "$work/xorg.log" "$work/xorg.out")"
    export DISPLAY=:$number
    { xrandr --addmode DUMMY1 800x600 &&
        xrandr --output DUMMY0 --mode 640x480 --pos 0x0 --output DUMMY1 --mode 800x600 --pos 640x0; } > "$work/xrandr" 2>&1 ||
      fail "xrandr made no second output: $(cat "$work/xrandr")"
    xrandr --listmonitors > "$work/monitors" 2>&1
    grep -q 'DUMMY0 640/[0-9]*x480/[0-9]*+0+0' "$work/monitors" && grep -q 'DUMMY1 800/[0-9]*x600/[0-9]*+640+0' "$work/monitors" ||
      fail "the server shows other monitors: $(cat "$work/monitors")"
    saver=$fixed
    xdotool mousemove 1000 300
    start_saver /s
    window=$(wait_for_name '^#' 300) || fail "no saver window appeared"
    sleep 3
    import -window root "$work/screens.png" || fail "no screenshot"
    # Where the saver's X windows are, for a reader of a failure (Wine 10
    # keeps a window that covers whole monitors to the one it overlaps most).
    echo "the saver's windows: $(xwininfo -root -children | grep -F '"sinecloud_fixed.scr"' | grep -v ' 1x1+' |
      sed 's/.*  \([0-9]*x[0-9]*+[-0-9]*+[-0-9]*\)  .*/\1/' | tr '\n' ' ')"
    # Each monitor's part, brought to 320 x 240, is the same whole picture
    # (up to the frame the copies of one screenshot may straddle); one
    # picture stretched across both would differ from monitor to monitor.
    convert "$work/screens.png" -crop 640x480+0+0 +repage -scale 320x240! "$work/first.png"
    convert "$work/screens.png" -crop 800x600+640+0 +repage -scale 320x240! "$work/second.png"
    expect_picture "$work/first.png" "the first monitor" lit
    difference=$(compare -metric RMSE "$work/first.png" "$work/second.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    echo "the two monitors' pictures differ by an RMSE of $difference"
    awk -v d="$difference" 'BEGIN { exit !(d < 0.03) }' || fail "the monitors show different pictures (RMSE $difference)"
    # A movement on the second monitor still ends the saver.
    xdotool mousemove 1100 300
    expect_exit_zero "a movement on the second monitor" 10
    ;;
  preview-missing)
    start_saver /p 12345
    expect_exit_zero "/p 12345" 10
    ;;
  config|no-argument)
    if [ "$case" = config ]; then start_saver /c; else start_saver; fi
    dialog=$(wait_for_name '^Sinecloud$' 300) || fail "the settings dialog did not appear"
    echo "dialog $dialog appeared"
    sleep 0.5
    xdotool windowfocus --sync "$dialog" 2> /dev/null
    xdotool key --window "$dialog" Return
    expect_exit_zero "dialog closed with Enter" 10
    ;;
  password)
    start_saver /a
    expect_exit_zero "/a" 20
    ;;
  zip)
    make_artifacts
    unzip -Z1 "$zip" | sort > "$work/listing"
    printf '%s\n' README.txt licenses/ licenses/COPYRIGHT.txt licenses/LGPL-2.1.txt licenses/LICENSE.txt sinecloud.scr |
      diff - "$work/listing" || fail "the zip holds other files than these"
    unzip -q -d "$work/unzipped" "$zip"
    cd "$work/unzipped" || fail "nothing unzipped"
    sections=$("$OBJDUMP" -h sinecloud.scr) || fail "the zip's sinecloud.scr is no Windows program"
    echo "$sections" | grep -q '\.debug' && fail "the shipped saver keeps debug sections"
    echo "$sections" | grep -q '\.rsrc' || fail "the shipped saver lost its resources"
    "$WINDRES" -i sinecloud.scr -O rc 2> /dev/null | grep -v '^  0x' > "$work/resources.rc"
    version_commas=${SINECLOUD_VERSION//./, }
    for line in '  1, "Sinecloud"' " FILEVERSION $version_commas, 0" " PRODUCTVERSION $version_commas, 0" \
                "      VALUE \"FileVersion\", \"$SINECLOUD_VERSION\"" '      VALUE "ProductName", "Sinecloud"'; do
      grep -qxF "$line" "$work/resources.rc" || fail "the saver's resources lack: $line"
    done
    echo "the shipped saver has no debug sections; it is Sinecloud $SINECLOUD_VERSION"
    # Text for Notepad: every line ends in CR LF.
    for text in README.txt licenses/*.txt; do
      [ -s "$text" ] || fail "$text is empty"
      grep -qv $'\r$' "$text" && fail "$text has lines without CR LF"
    done
    grep -q 'right-click it and choose Install' README.txt || fail "README.txt does not say how to install"
    grep -q "Sinecloud $SINECLOUD_VERSION" README.txt || fail "README.txt does not name the version"
    grep -q 'Permission is hereby granted, free of charge' licenses/LICENSE.txt || fail "LICENSE.txt is not the MIT licence"
    grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' licenses/LGPL-2.1.txt && grep -q 'Version 2.1' licenses/LGPL-2.1.txt ||
      fail "LGPL-2.1.txt is not the LGPL 2.1"
    grep -q '^Format: ' licenses/COPYRIGHT.txt || fail "COPYRIGHT.txt is not the machine-readable copyright file"
    cd "$work" || exit 1
    # What the script stops at: each with one line naming the cause, and no
    # artifact written.
    refusals=(
      "MAKENSIS=/nonexistent/makensis|$SINECLOUD_VERSION|makensis is missing"
      "ZIP=/nonexistent/zip|$SINECLOUD_VERSION|zip is missing"
      "STRIP=/nonexistent/strip|$SINECLOUD_VERSION|strip is missing"
      "UNSET=|0.0.1|is version $SINECLOUD_VERSION, not 0.0.1"
      "UNSET=|1.0|version 1.0 is not X.Y.Z"
    )
    for refusal in "${refusals[@]}"; do
      IFS='|' read -r setting version expected <<< "$refusal"
      status=0
      env "$setting" "$MAKE_ARTIFACTS" "$work/refused" "$version" "$WINDOWS_BUILD" > "$work/out" 2> "$work/err" ||
        status=$?
      [ "$status" -ne 0 ] || fail "$setting $version: make-artifacts.sh succeeded"
      [ "$(wc -l < "$work/err")" -eq 1 ] && grep -qF -- "$expected" "$work/err" ||
        fail "$setting $version: not one line with '$expected': $(cat "$work/err")"
      [ -z "$(ls -A "$work/refused" 2> /dev/null)" ] || fail "$setting $version: artifacts written: $(ls "$work/refused")"
      echo "refused: $(cat "$work/err")"
    done
    ;;
  installer|installer-win64)
    # The silent round trip in a fresh prefix, once for each row: the saver
    # chosen before the install, the one chosen when it is uninstalled, and
    # where the uninstaller runs from. The saver chosen before comes back
    # where sinecloud is still chosen; another chosen since stays. On 64-bit
    # Windows the 32-bit installer's system folder is SysWOW64.
    export SINECLOUD_WINEPREFIX=$work/prefix
    expected_path='C:\windows\system32\sinecloud.scr'
    if [ "$case" = installer-win64 ]; then
      export SINECLOUD_WINEARCH=win64
      expected_path='C:\windows\SysWOW64\sinecloud.scr'
    fi
    make_artifacts
    unzip -q -d "$work/unzipped" "$zip" sinecloud.scr
    desktop='HKCU\Control Panel\Desktop'
    uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\sinecloud'
    # Sets a value of the desktop settings, or with "-" deletes it.
    set_desktop() {
      if [ "$2" = - ]; then
        "$WINE_RUN" reg delete "$desktop" /v "$1" /f > /dev/null 2>&1
      else
        "$WINE_RUN" reg add "$desktop" /v "$1" /d "$2" /f > /dev/null 2>&1 || fail "reg add $1 failed"
      fi
    }
    desktop_value() {
      local value
      value=$(reg_value "$desktop" "$1")
      echo "${value:--}"
    }
    # The silent install, and what it must leave.
    install() {
      "$WINE_RUN" "$setup" /S > "$work/setup.log" 2>&1 || fail "$row: the silent install failed: $(cat "$work/setup.log")"
      WINEPREFIX=$SINECLOUD_WINEPREFIX wineserver -w
      installed=$(reg_value "$desktop" SCRNSAVE.EXE)
      [ "${installed,,}" = "${expected_path,,}" ] || fail "$row: SCRNSAVE.EXE is '$installed', not $expected_path"
      installed_file=$(unix_path "$installed")
      cmp -s "$installed_file" "$work/unzipped/sinecloud.scr" || fail "$row: $installed is not the shipped saver"
      [ "$(reg_value "$desktop" ScreenSaveActive)" = 1 ] || fail "$row: ScreenSaveActive is not 1"
      [ "$(reg_value "$uninstall_key" DisplayName)" = "Sinecloud screen saver" ] || fail "$row: no uninstall entry named Sinecloud"
      [ "$(reg_value "$uninstall_key" DisplayVersion)" = "$SINECLOUD_VERSION" ] || fail "$row: the uninstall entry has another version"
      folder=$(reg_value "$uninstall_key" InstallLocation)
      uninstaller=$(reg_value "$uninstall_key" QuietUninstallString)
      [ "$uninstaller" = "\"$folder\\uninstall.exe\" /S" ] || fail "$row: the quiet uninstall command is '$uninstaller'"
      folder_dir=$(unix_path "$folder")
      for file in uninstall.exe licenses/LICENSE.txt licenses/LGPL-2.1.txt licenses/COPYRIGHT.txt; do
        [ -s "$folder_dir/$file" ] || fail "$row: $folder holds no $file"
      done
    }
    other='C:\windows\system32\other.scr' third='C:\windows\system32\third.scr'
    # before: SCRNSAVE.EXE,ScreenSaveActive ("-" for none) | chosen at the
    # uninstall | where the uninstaller runs | SCRNSAVE.EXE,ScreenSaveActive after
    while IFS='|' read -r before chosen from after; do
      [ -z "$before" ] && continue
      row="$before $chosen $from"
      IFS=, read -r saver_before active_before <<< "$before"
      set_desktop SCRNSAVE.EXE "$saver_before"
      set_desktop ScreenSaveActive "$active_before"
      install
      echo "$row: installed $installed, the current screen saver; uninstaller and licences in $folder"
      case $chosen in
        running)
          # A saver running from the installed file (here the test build,
          # told apart by its bytes, of an older version): a silent install
          # over it fails, and changes neither the file nor the entry.
          cp "$fixed" "$installed_file"
          "$WINE_RUN" reg add "$uninstall_key" /v DisplayVersion /d 0.0.1 /f > /dev/null 2>&1
          saver=$installed
          xdotool mousemove 400 300
          start_saver /s
          check_full_screen
          status=0
          "$WINE_RUN" "$setup" /S > "$work/setup.log" 2>&1 || status=$?
          [ "$status" != 0 ] || fail "$row: a silent install over the running saver exited with 0"
          cmp -s "$installed_file" "$fixed" || fail "$row: the running saver's file changed"
          [ "$(reg_value "$uninstall_key" DisplayVersion)" = 0.0.1 ] ||
            fail "$row: the uninstall entry claims version $(reg_value "$uninstall_key" DisplayVersion)"
          [ -e "$installed_file.new" ] && fail "$row: $installed.new is left"
          echo "$row: a silent install over the running saver exited with $status and changed nothing"
          xdotool key --window "$(cat "$work/window")" space
          expect_exit_zero "the installed saver" 10
          install
          echo "$row: once it ended, the install replaced it"
          ;;
        reinstalled) install ;;
        "$third") set_desktop SCRNSAVE.EXE "$third" ;;
      esac
      uninstall_folder=$folder
      if [ "$from" = copy ]; then
        # A copy of the uninstaller in a folder of the user's, with a
        # licence text and notes of the user's own: it removes the install
        # its key records, and nothing of that folder.
        notes=$(unix_path 'C:\notes')
        mkdir -p "$notes/licenses"
        cp "$folder_dir/uninstall.exe" "$notes/"
        cp "$folder_dir/uninstall.exe" "$work/uninstaller.exe"
        echo "my licence" > "$notes/licenses/LICENSE.txt"
        echo "my notes" > "$notes/my-notes.txt"
        (cd "$notes" && find . -type f -exec md5sum {} + | sort) > "$work/notes.before"
        uninstall_folder='C:\notes'
      fi
      # The uninstaller runs from a copy of itself and returns at once.
      "$WINE_RUN" "$uninstall_folder\\uninstall.exe" /S > "$work/uninstall.log" 2>&1 ||
        fail "$row: the silent uninstall failed: $(cat "$work/uninstall.log")"
      WINEPREFIX=$SINECLOUD_WINEPREFIX wineserver -w
      [ -e "$installed_file" ] && fail "$row: $installed is left"
      [ -e "$folder_dir" ] && fail "$row: $folder is left, holding: $(cd "$folder_dir" && find . -mindepth 1)"
      reg_key_exists "$uninstall_key" && fail "$row: the uninstall entry is left"
      if [ "$from" = copy ]; then
        (cd "$notes" && find . -type f -exec md5sum {} + | sort) | cmp -s - "$work/notes.before" ||
          fail "$row: the uninstaller changed C:\\notes: $(cd "$notes" && find . -type f)"
        rm -rf "$notes"
      fi
      left="$(desktop_value SCRNSAVE.EXE),$(desktop_value ScreenSaveActive)"
      [ "${left,,}" = "${after,,}" ] || fail "$row: SCRNSAVE.EXE,ScreenSaveActive is '$left', not '$after'"
      echo "$row: uninstalled, nothing of it left; SCRNSAVE.EXE,ScreenSaveActive '$left'"
    done <<ROWS
-,-|running|installed|-,-
$other,0|reinstalled|installed|$other,0
$other,0|$third|installed|$third,1
-,1|sinecloud|copy|-,1
ROWS
    # With nothing installed, the copy stops, and changes neither its folder
    # nor the chosen saver.
    mkdir -p "$notes/licenses"
    cp "$work/uninstaller.exe" "$notes/uninstall.exe"
    echo "my licence" > "$notes/licenses/LICENSE.txt"
    set_desktop SCRNSAVE.EXE "$third"
    (cd "$notes" && find . -type f -exec md5sum {} + | sort) > "$work/notes.before"
    # (It returns at once, as it runs from a copy of itself: its exit code
    # tells nothing.)
    "$WINE_RUN" 'C:\notes\uninstall.exe' /S > "$work/uninstall.log" 2>&1
    WINEPREFIX=$SINECLOUD_WINEPREFIX wineserver -w
    (cd "$notes" && find . -type f -exec md5sum {} + | sort) | cmp -s - "$work/notes.before" ||
      fail "an uninstaller with nothing installed changed C:\\notes: $(cd "$notes" && find . -type f)"
    [ "$(reg_value "$desktop" SCRNSAVE.EXE)" = "$third" ] || fail "an uninstaller with nothing installed changed SCRNSAVE.EXE"
    echo "with nothing installed, the uninstaller changed nothing"
    ;;
  *) fail "unknown case" ;;
esac
