; The installer of ZELTAK for Windows, made by scripts/package-windows.sh, which defines
;   VERSION         the program's version (CMake's project version), e.g. 0.1.0
;   OUTFILE         the installer to write
;   INSTALL_LIST    the SetOutPath and File lines of the program's folder
;   UNINSTALL_LIST  the Delete and RMDir lines of the same files and folders
;   SIZE_KB         the folder's size, for Add/Remove Programs
;   ICON            the program's icon (.ico)
;
; Per user: the program goes to %LOCALAPPDATA%\Programs\ZELTAK, its Start-menu entry and its
; uninstaller's registration to the user's own, so installing asks for no administrator. The
; strip is one user's stopwatch and keeps its log in that user's folder; nothing about it is
; shared between the users of a machine. Silent with /S, both ways.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define APP_ID "io.github.zeltak.Zeltak"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define PUBLISHER "The ZELTAK developers"

Name "ZELTAK"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\ZELTAK"
; A second install goes where the first went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "ZELTAK"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "ZELTAK ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "GNU General Public License, version 3 or later"

!include "MUI2.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\zeltak.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The pages speak the user's language where it is one of these, English otherwise.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString running ${LANG_ENGLISH} "ZELTAK is running. End it with X on the strip, then choose Retry."
LangString running ${LANG_JAPANESE} "ZELTAK が動いています。ストリップの X で終了してから、再試行を選んでください。"

; Windows lets no one write or delete a running program's files: installing or uninstalling
; then would leave a mix of old and new files, or some behind. Silent, it ends with status 2.
!macro refuseWhileRunning UN
Function ${UN}refuseWhileRunning
    IfFileExists "$INSTDIR\zeltak.exe" 0 done
retry:
    ClearErrors
    FileOpen $0 "$INSTDIR\zeltak.exe" a
    IfErrors 0 free
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(running)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
free:
    FileClose $0
done:
FunctionEnd
!macroend
!insertmacro refuseWhileRunning ""
!insertmacro refuseWhileRunning "un."

Section "ZELTAK"
    SetShellVarContext current
    Call refuseWhileRunning
    !include "${INSTALL_LIST}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\ZELTAK.lnk" "$INSTDIR\zeltak.exe" "" "$INSTDIR\zeltak.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "ZELTAK"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\zeltak.exe$\",0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "https://github.com/zeltak/zeltak"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there and nothing else: the program's files one by one, each
; folder only once it is empty, the Start-menu entry and the registration. The log the program
; keeps under %LOCALAPPDATA%\zeltak is the user's and stays.
Section "Uninstall"
    SetShellVarContext current
    Call un.refuseWhileRunning
    Delete "$SMPROGRAMS\ZELTAK.lnk"
    !include "${UNINSTALL_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
