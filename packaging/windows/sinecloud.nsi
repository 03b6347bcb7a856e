; The Windows installer: puts the saver into the system folder, makes it the
; current screen saver and registers an uninstaller; /S runs it silently.
; make-artifacts.sh builds it:
;   makensis -DVERSION=X.Y.Z -DSAVER=sinecloud.scr -DICON=sinecloud.ico -DLICENSES=DIR -DLICENCE_LIST=FILE
;            -DOUTFILE=FILE sinecloud.nsi
; LICENSES holds the licence texts; the licence page shows its LICENSE.txt.
; LICENCE_LIST defines the macro EachLicence DO, which inserts DO NAME for
; each of them, so that the uninstaller removes those files and no others.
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

; Whether VALUE (a path from the settings) names the saver at PATH, by its
; full or its short name; RESULT is 1 or 0.
!macro NamesSaver VALUE PATH RESULT
  GetFullPathName /SHORT ${RESULT} ${PATH}
  ${If} ${VALUE} == ""
    StrCpy ${RESULT} 0
  ${ElseIf} ${VALUE} == ${PATH}
  ${OrIf} ${VALUE} == ${RESULT}
    StrCpy ${RESULT} 1
  ${Else}
    StrCpy ${RESULT} 0
  ${EndIf}
!macroend

; Stops with a message and exit code 2, before anything claims the install.
!macro Refuse TEXT
  MessageBox MB_ICONSTOP "${TEXT}" /SD IDOK
  DetailPrint "${TEXT}"
  SetErrorLevel 2
  Abort "${TEXT}"
!macroend

!macro InstallLicence NAME
  File "${LICENSES}/${NAME}"
!macroend
!macro RemoveLicence NAME
  Delete "$INSTDIR\licenses\${NAME}"
!macroend
; EachLicence DO: the macro DO for each licence text, by its name.
!include "${LICENCE_LIST}"

Section
  !insertmacro SaverPath $0
  ; Written beside the saver, then renamed into its place: a running saver's
  ; file can be neither written nor deleted, and then nothing is changed.
  SetOutPath $SYSDIR
  Delete "$SYSDIR\sinecloud.scr.new"
  File "/oname=sinecloud.scr.new" "${SAVER}"
  ${IfNot} ${FileExists} "$SYSDIR\sinecloud.scr.new"
    !insertmacro Refuse "Cannot write $SYSDIR\sinecloud.scr.new: nothing was installed."
  ${EndIf}
  Delete "$SYSDIR\sinecloud.scr"
  ${If} ${FileExists} "$SYSDIR\sinecloud.scr"
    Delete "$SYSDIR\sinecloud.scr.new"
    !insertmacro Refuse "$0 is in use (the screen saver is running or shown in a preview): close it and run the setup again. Nothing was changed."
  ${EndIf}
  ClearErrors
  Rename "$SYSDIR\sinecloud.scr.new" "$SYSDIR\sinecloud.scr"
  ${If} ${Errors}
    !insertmacro Refuse "Cannot put the saver in place as $0: nothing was installed."
  ${EndIf}

  SetOutPath "$INSTDIR\licenses"
  !insertmacro EachLicence InstallLicence
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The saver chosen until now, for the uninstaller to bring back; a
  ; reinstall, which finds sinecloud chosen, keeps the first record. An
  ; empty value stands for a setting that was not there.
  ReadRegStr $2 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  !insertmacro NamesSaver $2 $0 $3
  ${If} $3 == 0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PreviousSaver" $2
    ReadRegStr $4 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PreviousSaveActive" $4
  ${EndIf}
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

; The folder to clean is the one the install recorded, whichever folder
; this uninstaller (or a copy of it) was started from.
Function un.onInit
  ReadRegStr $INSTDIR HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $INSTDIR == ""
    MessageBox MB_ICONSTOP "Sinecloud is not installed: nothing to remove." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
FunctionEnd

Section Uninstall
  !insertmacro SaverPath $0
  ; Where sinecloud is still the chosen saver, the one chosen before comes
  ; back; another saver chosen since stays chosen.
  ReadRegStr $2 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  !insertmacro NamesSaver $2 $0 $3
  ${If} $3 == 1
    ReadRegStr $4 HKLM "${UNINSTALL_KEY}" "PreviousSaver"
    ${If} $4 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $4
    ${EndIf}
    ClearErrors
    ReadRegStr $5 HKLM "${UNINSTALL_KEY}" "PreviousSaveActive"
    ${IfNot} ${Errors}
      ${If} $5 == ""
        DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
      ${Else}
        WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $5
        IntOp $5 $5 + 0
        ; SPI_SETSCREENSAVEACTIVE, announced only: the value is written.
        System::Call "user32::SystemParametersInfo(i 17, i $5, p 0, i 2)"
      ${EndIf}
    ${EndIf}
  ${EndIf}

  ; Only what the install put there: a user's files in the folder stay,
  ; and so does the folder that holds them.
  Delete /REBOOTOK $0
  !insertmacro EachLicence RemoveLicence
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
