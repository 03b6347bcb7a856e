; The Windows installer: puts the saver into the system folder, makes it the
; current screen saver and registers an uninstaller; /S runs it silently.
; make-artifacts.sh builds it:
;   makensis -DVERSION=X.Y.Z -DSAVER=sinecloud.scr -DICON=sinecloud.ico -DLICENSES=DIR -DOUTFILE=FILE sinecloud.nsi
; LICENSES holds the licence texts; the licence page shows its LICENSE.txt.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include LogicLib.nsh
!include x64.nsh

!define DISPLAY_NAME "Sinecloud"
!define PUBLISHER "The sinecloud developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\sinecloud"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "${DISPLAY_NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\sinecloud"
Icon "${ICON}"
UninstallIcon "${ICON}"
LicenseData "${LICENSES}/LICENSE.txt"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 ProductName "${DISPLAY_NAME}"
VIAddVersionKey /LANG=0 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 FileVersion "${VERSION}"
VIAddVersionKey /LANG=0 FileDescription "${DISPLAY_NAME} screen saver setup"
VIAddVersionKey /LANG=0 LegalCopyright "Copyright 2026 ${PUBLISHER}; MIT licence"

Page license
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Where the saver lives. A 32-bit installer's $SYSDIR is System32, which
; 64-bit Windows redirects to SysWOW64 for it: the file lands there, and the
; settings, read by 64-bit Windows itself, must name that folder.
!macro SaverPath VAR
  ${If} ${RunningX64}
    StrCpy ${VAR} "$WINDIR\SysWOW64\sinecloud.scr"
  ${Else}
    StrCpy ${VAR} "$SYSDIR\sinecloud.scr"
  ${EndIf}
!macroend

Section
  SetOutPath $SYSDIR
  File "/oname=sinecloud.scr" "${SAVER}"
  SetOutPath "$INSTDIR\licenses"
  File "${LICENSES}/*.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !insertmacro SaverPath $0
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $0
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; SPI_SETSCREENSAVEACTIVE, saved and announced: Windows takes the new
  ; saver without a new logon.
  System::Call "user32::SystemParametersInfo(i 17, i 1, p 0, i 3)"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${DISPLAY_NAME} screen saver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" $0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" $INSTDIR
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section Uninstall
  !insertmacro SaverPath $0
  ; The settings may name the saver by its short name; it needs the file.
  GetFullPathName /SHORT $1 $0
  ${If} $1 == ""
    StrCpy $1 $0
  ${EndIf}
  ; Another saver chosen since stays chosen.
  ReadRegStr $2 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $2 == $0
  ${OrIf} $2 == $1
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}

  Delete /REBOOTOK $0
  Delete "$INSTDIR\licenses\*.txt"
  RMDir "$INSTDIR\licenses"
  ; This runs from a copy of the uninstaller; the one that started it may not
  ; have ended yet, and a running program's file cannot be deleted.
  StrCpy $3 0
  ${Do}
    Delete "$INSTDIR\uninstall.exe"
    ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $3 $3 + 1
  ${LoopUntil} $3 >= 100
  Delete /REBOOTOK "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK $INSTDIR
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
