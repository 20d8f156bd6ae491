; Per-user installer of Vantrel: no administrator, everything under the user's own folders and
; HKCU. Built by makensis with -DVERSION=<x.y.z> -DEXE=<path of Vantrel.exe> -DOUTFILE=<setup.exe>.
; The output is byte-identical for the same inputs: no file times are stored and the compressor
; is deterministic. makensis works in this folder, so the icon is found beside the script.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
SetDateSave off
ManifestDPIAware true
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Vantrel"
!define PUBLISHER "QX7KB"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; The program holds this mutex for as long as it runs.
!define INSTANCE_MUTEX "N1MM_Vantrel_SingleInstance"
; Exit code of a silent run that found Vantrel running.
!define EXIT_RUNNING 2

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vantrel"
; An upgrade goes where the previous version was installed.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "vantrel.ico"
!define MUI_UNICON "vantrel.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Vantrel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Vantrel now"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "Vantrel will be removed. Your settings (settings.ini with the \
    dashboard keys, and the log) stay unless you tick the box."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Sets $0 to 1 when Vantrel runs in this session, else 0.
!macro VantrelRunning un
Function ${un}VantrelRunning
    ; SYNCHRONIZE access is enough to learn that the mutex exists.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_MUTEX}") p .r1'
    ${If} $1 P<> 0
        System::Call 'kernel32::CloseHandle(p r1)'
        StrCpy $0 1
    ${Else}
        StrCpy $0 0
    ${EndIf}
FunctionEnd

; Never replace or delete a running exe: ask the user to end it, or fail a silent run.
Function ${un}RequireVantrelStopped
    ${Do}
        Call ${un}VantrelRunning
        ${If} $0 == 0
            Return
        ${EndIf}
        ${If} ${Silent}
            SetErrorLevel ${EXIT_RUNNING}
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Vantrel is running. Please exit it first (tray icon, then $\"Exit$\"), then press Retry." \
            /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${EXIT_RUNNING}
        Quit
        retry:
    ${Loop}
FunctionEnd
!macroend
!insertmacro VantrelRunning ""
!insertmacro VantrelRunning "un."

Function .onInit
    SetShellVarContext current
    Call RequireVantrelStopped
FunctionEnd

Section "Vantrel" SecProgram
    SectionIn RO
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "/oname=Vantrel.exe" "${EXE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Vantrel.lnk" "$INSTDIR\Vantrel.exe" "" "$INSTDIR\Vantrel.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\Vantrel.exe$\",0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    SectionGetSize ${SecProgram} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
    SetShellVarContext current
    Call un.RequireVantrelStopped
FunctionEnd

Section "un.Vantrel" UnSecProgram
    SectionIn RO
    SetShellVarContext current
    ; A start-with-Windows entry that names this exe would start nothing once it is gone; an
    ; entry for a copy elsewhere belongs to that copy and stays.
    ReadRegStr $0 HKCU "${RUN_KEY}" "Vantrel"
    ${If} $0 == "$\"$INSTDIR\Vantrel.exe$\""
    ${OrIf} $0 == "$INSTDIR\Vantrel.exe"
        DeleteRegValue HKCU "${RUN_KEY}" "Vantrel"
        DeleteRegValue HKCU "${APPROVED_KEY}" "Vantrel"
    ${EndIf}
    Delete "$SMPROGRAMS\Vantrel.lnk"
    Delete "$INSTDIR\Vantrel.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Off unless ticked, so a silent uninstall keeps the settings.
Section /o "un.Also remove my settings" UnSecSettings
    SetShellVarContext current
    RMDir /r "$APPDATA\Vantrel"
SectionEnd
