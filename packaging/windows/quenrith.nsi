; Per-user installer for Quenrith: no administrator rights, the program
; folder under %LOCALAPPDATA%\Programs, a Start menu entry and an uninstaller.
; makensis -DVERSION=... -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe>

; The program is 64-bit, and so is the installer.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenrith"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Quenrith"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quenrith"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${STAGE}/quenrith.ico"
UninstallIcon "${STAGE}/quenrith.ico"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Quenrith"
VIAddVersionKey "FileDescription" "Quenrith setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "none"
VIAddVersionKey "LegalCopyright" "MIT licence; Qt under the LGPL 3"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Quenrith"
  SetOutPath "$INSTDIR"
  File "${STAGE}/quenrith.exe"
  File "${STAGE}/hadith.dat"
  File "${STAGE}/hadith-ar.dat"
  File "${STAGE}/Amiri-Regular.ttf"
  File "${STAGE}/README.txt"
  SetOutPath "$INSTDIR\licenses"
  File "${STAGE}/licenses/*.*"
  ; The shortcut starts the program in its own folder, where it writes
  ; Regtemp.reg when it registers itself.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Quenrith.lnk" "$INSTDIR\quenrith.exe" "" "$INSTDIR\quenrith.exe" 0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quenrith"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quenrith.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "none"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Quenrith.lnk"
  Delete "$INSTDIR\quenrith.exe"
  Delete "$INSTDIR\hadith.dat"
  Delete "$INSTDIR\hadith-ar.dat"
  Delete "$INSTDIR\Amiri-Regular.ttf"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Regtemp.reg"
  RMDir /r "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when nothing of the user's is left in it.
  RMDir "$INSTDIR"
  ; The start-at-login entries the program made: the user's own, and the
  ; one for every user where this account may change it.
  DeleteRegValue HKCU "${RUN_KEY}" "Quenrith"
  DeleteRegValue HKLM "${RUN_KEY}" "Quenrith"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The options stay unless the user asks; a silent uninstall keeps them.
  MessageBox MB_YESNO|MB_DEFBUTTON2|MB_ICONQUESTION "Also remove your Quenrith options?" /SD IDNO IDNO keep
    DeleteRegKey HKCU "Software\quenrith"
  keep:
SectionEnd
