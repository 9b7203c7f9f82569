; The installer of Vextora Desktop for Windows 10 and 11 (x86-64), built by
; scripts/windows-program.sh with Debian's makensis from the folder
; build/windows-program/dist. Defines given on makensis's command line:
;   VERSION, BUILD_NUMBER  the program's version and build number
;   SIZE_KB                the installed size, for the installed-programs list
;   FILES_DIR              install_files.nsh: the folder's files, one line
;                          each; installed_files.txt: every file an
;                          installation has, one path a line
;   ICON                   the program's icon
;   OUTFILE                the installer to write
;
; The program keeps its data in the user's documents folder and in
; %LOCALAPPDATA%\vextoradesktop, and its settings in the user's registry:
; neither the installer nor the uninstaller ever touches them.
;
; Neither changes a file while the program runs: every running copy holds a
; mark (a named mutex in the global namespace, src/runner/win32/running_mark.h),
; and both ask the user to close it (a silent run ends with status 2 and a
; line that says why). One installer or uninstaller runs at a time: each holds
; a mark of its own from its start, and a second run refuses the same way
; before it touches anything. A file that cannot be written, moved or removed,
; or a file of the new version that is missing when it is moved in, ends the
; run with status 2 and the machine as it was:
;   - the installer writes the new version whole into a folder beside the
;     installed one (.nueva-version), sets the installed version's files
;     aside (.version-anterior: those of its own list, installed_files.txt,
;     and any with a name of the new version), moves the new version in, and
;     only then writes the shortcut and the entry among the installed
;     programs; the files set aside are removed last. A file that cannot be
;     set aside (another program holds it open) puts back what was set aside;
;   - the uninstaller sets its own files aside (.desinstalando) before it
;     removes anything, and puts them back if one cannot be. The entry's
;     uninstall commands run it in place ("_?="), so that their caller gets
;     its status and its line (started without "_?=", NSIS's uninstaller runs
;     a copy of itself and ends at once with 0). In place, its own file is
;     the running program's: a copy of it in the temporary folder removes
;     that file and the folder once the run has ended.
; Windows lets a program's running files be renamed but not written: the
; mark, not the renames, is what keeps a running copy's files in place.

; A 64-bit installer: the program is 64-bit only, and so is Wine without its
; 32-bit part.
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Vextora Desktop"
!define PUBLISHER "Vextora"
!define EXE "vextoradesktop.exe"
!define UNINSTALLER "uninstall.exe"
!define FILE_LIST "installed_files.txt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VextoraDesktop"
!define RUNNING_MARK "Global\VextoraDesktopRunning"
!define SETUP_MARK "Global\VextoraDesktopSetup"
!define NEW_FOLDER ".nueva-version"
!define OLD_FOLDER ".version-anterior"
!define GONE_FOLDER ".desinstalando"
; The status of a run that changed nothing (NSIS's own for a run its script
; ended).
!define FAILED 2

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.${BUILD_NUMBER}"
VIAddVersionKey /LANG=1034 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1034 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1034 "FileDescription" "Instalador de ${PRODUCT}"
VIAddVersionKey /LANG=1034 "FileVersion" "${VERSION}+${BUILD_NUMBER}"
VIAddVersionKey /LANG=1034 "ProductVersion" "${VERSION}+${BUILD_NUMBER}"
VIAddVersionKey /LANG=1034 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

Var Told       ; what the run has told its caller about its end
Var Failed     ; the file that could not be moved (MoveListed)
Var List       ; MoveListed's list, source folder and target folder
Var From
Var To
Var Parent     ; ParentOf: the folder part of a relative path
Var Whole      ; MoveListed: "1" when a file of its list missing fails it
Var Keep       ; a file MoveListed leaves where it is

; What the installer and the uninstaller share, once for each (the
; uninstaller's functions are named "un.").
!macro SHARED UN DOING
; Tells the caller why the run ends ($R9): the details list, and a line on
; the run's standard error when it has one (a prompt's redirection, a
; script's pipe), else on the console of the prompt that started it.
Function ${UN}TellCaller
  Push $0
  Push $1
  StrCpy $Told $R9
  DetailPrint $R9
  System::Call 'kernel32::GetStdHandle(i -12) p .r0'
  Push $0
  Call ${UN}WriteLine
  Pop $1
  ${If} $1 == 0
    System::Call 'kernel32::AttachConsole(i -1) i .r1'
    ${If} $1 <> 0
      System::Call 'kernel32::CreateFileW(w "CONOUT$$", i 0x40000000, i 3, p 0, i 3, i 0, p 0) p .r0'
      Push $0
      Call ${UN}WriteLine
      Pop $1
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Writes $R9 and a line end to the handle on the stack: a console gets its
; own wide text, a file or pipe UTF-8. Leaves 1 on the stack when written.
Function ${UN}WriteLine
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $1 0
  ${If} $0 P<> 0
  ${AndIf} $0 P<> -1
    StrCpy $3 "$R9$\r$\n"
    System::Call 'kernel32::GetConsoleMode(p r0, *i .r2) i .r4'
    ${If} $4 <> 0
      StrLen $4 $3
      System::Call 'kernel32::WriteConsoleW(p r0, w r3, i r4, *i .r2, p 0) i .r1'
    ${Else}
      System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r3, i -1, p 0, i 0, p 0, p 0) i .r4'
      System::Alloc $4
      Pop $2
      System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r3, i -1, p r2, i r4, p 0, p 0)'
      IntOp $4 $4 - 1
      System::Call 'kernel32::WriteFile(p r0, p r2, i r4, *i .r3, p 0) i .r1'
      System::Free $2
    ${EndIf}
    ${If} $1 <> 0
      StrCpy $1 1
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  StrCpy $0 $1
  Pop $1
  Exch $0
FunctionEnd

; Ends the run as failed, with the machine as it was: $R9 says why, to the
; caller and, in an interactive run, in a message.
Function ${UN}Fail
  Call ${UN}TellCaller
  MessageBox MB_OK|MB_ICONSTOP $R9 /SD IDOK
  SetErrorLevel ${FAILED}
  Abort
FunctionEnd

; Goes on only once no copy of the program runs: every copy holds the mark
; from its start to its end, in whatever session of this machine it runs
; (another user's, a remote desktop). The mark is seen even where this account
; may not open it. The user closes the program and tries again, or gives up;
; a silent run gives up at once.
Function ${UN}EnsureClosed
  Push $0
  Push $1
  DetailPrint "Comprobando que ${PRODUCT} esté cerrado..."
  again:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MARK}") p .r0 ?e'
    Pop $1
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
    ${ElseIf} $1 <> 5 ; ERROR_ACCESS_DENIED: there, and another account's
      Pop $1
      Pop $0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} está abierto. Ciérrelo (también si está abierto en otra sesión de Windows de este equipo) y pulse Reintentar para ${DOING}." \
      /SD IDCANCEL IDRETRY again
  StrCpy $R9 "${PRODUCT} está abierto: ciérrelo y vuelva a ${DOING}. No se cambió nada."
  Call ${UN}TellCaller
  SetErrorLevel ${FAILED}
  Abort
FunctionEnd

; Goes on only when no other installer or uninstaller of the program runs
; (in any session of this machine), and holds the mark that says so until
; this run ends: two runs would move the same files.
Function ${UN}EnsureAlone
  Push $0
  Push $1
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${SETUP_MARK}") p .r0 ?e'
  Pop $1
  ; Another account's mark cannot be opened (ERROR_ACCESS_DENIED): there too.
  ${If} $0 P= 0
  ${OrIf} $1 = 183 ; ERROR_ALREADY_EXISTS
    StrCpy $R9 "Otra instalación o desinstalación de ${PRODUCT} está en curso: espere a que termine y vuelva a ${DOING}. No se cambió nada."
    Call ${UN}Fail
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The folder part of the relative path $R5 ("" for a file at the top), in
; $Parent.
Function ${UN}ParentOf
  Push $0
  Push $1
  StrLen $0 $R5
  ${Do}
    IntOp $0 $0 - 1
    ${If} $0 < 0
      StrCpy $Parent ""
      ${Break}
    ${EndIf}
    StrCpy $1 $R5 1 $0
    ${If} $1 == "\"
      StrCpy $Parent $R5 $0
      ${Break}
    ${EndIf}
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd

; Moves the files named in the list $List (one path a line, relative to the
; folder) from the folder $From to the folder $To, making the folders they
; need and removing those of $From it leaves empty; a file missing from $From
; is passed over, unless $Whole is "1"; the file $Keep is passed over. Stops at the first file that cannot be
; moved (or is missing): $Failed is its path, or empty when every file moved.
Function ${UN}MoveListed
  Push $0
  Push $1
  Push $R5
  StrCpy $Failed ""
  ClearErrors
  FileOpen $0 $List r
  ${If} ${Errors}
    StrCpy $Failed $List
  ${Else}
    ${Do}
      ClearErrors
      FileRead $0 $R5
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ; The line without its end.
      ${Do}
        StrCpy $Parent $R5 1 -1
        ${If} $Parent != "$\r"
        ${AndIf} $Parent != "$\n"
          ${Break}
        ${EndIf}
        StrCpy $R5 $R5 -1
      ${Loop}
      ${If} $R5 == ""
      ${OrIf} $R5 == $Keep
        ${Continue}
      ${EndIf}
      ${IfNot} ${FileExists} "$From\$R5"
        ${If} $Whole == "1"
          StrCpy $Failed "$From\$R5"
          ${Break}
        ${EndIf}
        ${Continue}
      ${EndIf}
      Call ${UN}ParentOf
      CreateDirectory "$To\$Parent"
      ClearErrors
      Rename "$From\$R5" "$To\$R5"
      ${If} ${Errors}
        StrCpy $Failed "$From\$R5"
        StrCpy $1 $To
      ${Else}
        StrCpy $1 $From
      ${EndIf}
      ; The folders left empty where the file was, or where it was to go
      ; (RMDir removes none that is not empty).
      ${DoWhile} $Parent != ""
        RMDir "$1\$Parent"
        StrCpy $R5 $Parent
        Call ${UN}ParentOf
      ${Loop}
      ${If} $Failed != ""
        ${Break}
      ${EndIf}
    ${Loop}
    FileClose $0
  ${EndIf}
  ClearErrors
  Pop $R5
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro SHARED "" "instalar"
!insertmacro SHARED "un." "desinstalar"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} necesita Windows de 64 bits." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  Call EnsureAlone
  ; An earlier installation's place, wherever it was put.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

; A run that NSIS itself ended (a file it could not finish writing, a full
; disk): the new version's folder goes, the installed one was not touched.
Function .onInstFailed
  SetOutPath $PLUGINSDIR
  RMDir /r "$INSTDIR\${NEW_FOLDER}"
  ${If} $Told == ""
    StrCpy $R9 "No se pudo escribir la versión nueva en $INSTDIR (¿disco lleno?). La versión instalada sigue como estaba."
    Call TellCaller
  ${EndIf}
FunctionEnd

; Moves the installed version's files back from the folder they were set
; aside in: those of its own list (when it left one) and any with a name of
; the new version.
Function PutBackInstalled
  StrCpy $From "$INSTDIR\${OLD_FOLDER}"
  StrCpy $To $INSTDIR
  ${If} ${FileExists} "$PLUGINSDIR\installed.txt"
    StrCpy $List "$PLUGINSDIR\installed.txt"
    Call MoveListed
  ${EndIf}
  StrCpy $List "$PLUGINSDIR\new.txt"
  Call MoveListed
  RMDir "$INSTDIR\${OLD_FOLDER}"
FunctionEnd

; A file of the new version, written into the new version's folder; one that
; cannot be written ends the run (SetOverwrite try: skipped with the error
; flag, never asked about and never passed over silently).
!macro NEW_FILE FOLDER RELATIVE SOURCE
  ClearErrors
  SetOutPath "$INSTDIR\${NEW_FOLDER}${FOLDER}"
  File "${SOURCE}"
  ${If} ${Errors}
    StrCpy $R9 "No se pudo escribir «$INSTDIR\${NEW_FOLDER}\${RELATIVE}». Revise el espacio libre del disco y vuelva a instalar. La versión instalada sigue como estaba."
    Goto failed
  ${EndIf}
!macroend

Section "${PRODUCT}"
  SetShellVarContext all
  InitPluginsDir
  ; What an interrupted run left behind.
  RMDir /r "$INSTDIR\${NEW_FOLDER}"
  RMDir /r "$INSTDIR\${OLD_FOLDER}"

  ; 1. The new version, whole, beside the installed one.
  ClearErrors
  CreateDirectory "$INSTDIR\${NEW_FOLDER}"
  WriteUninstaller "$INSTDIR\${NEW_FOLDER}\${UNINSTALLER}"
  ${If} ${Errors}
    StrCpy $R9 "No se pudo escribir «$INSTDIR\${NEW_FOLDER}\${UNINSTALLER}». Revise el espacio libre del disco y vuelva a instalar. La versión instalada sigue como estaba."
    Goto failed
  ${EndIf}
  SetOverwrite try
  !include "${FILES_DIR}\install_files.nsh"
  ; Out of the folders that are to move or go (the run's current folder
  ; cannot be removed).
  SetOutPath $PLUGINSDIR
  ; The lists are read from copies: the files themselves move.
  File "/oname=$PLUGINSDIR\new.txt" "${FILES_DIR}\${FILE_LIST}"
  ${If} ${FileExists} "$INSTDIR\${FILE_LIST}"
    CopyFiles /SILENT "$INSTDIR\${FILE_LIST}" "$PLUGINSDIR\installed.txt"
  ${EndIf}

  ; 2. Set aside the installed version, once no copy of it runs.
  Call EnsureClosed
  StrCpy $From $INSTDIR
  StrCpy $To "$INSTDIR\${OLD_FOLDER}"
  ${If} ${FileExists} "$PLUGINSDIR\installed.txt"
    StrCpy $List "$PLUGINSDIR\installed.txt"
    Call MoveListed
  ${EndIf}
  ${If} $Failed == ""
    StrCpy $List "$PLUGINSDIR\new.txt"
    Call MoveListed
  ${EndIf}
  ${If} $Failed != ""
    StrCpy $R9 "No se puede reemplazar «$Failed»: otro programa lo tiene abierto. Ciérrelo y vuelva a instalar. La versión instalada sigue como estaba."
    Call PutBackInstalled
    Goto failed
  ${EndIf}

  ; 3. The new version in: every file of its list, none missing.
  StrCpy $List "$PLUGINSDIR\new.txt"
  StrCpy $From "$INSTDIR\${NEW_FOLDER}"
  StrCpy $To $INSTDIR
  StrCpy $Whole "1"
  Call MoveListed
  StrCpy $Whole ""
  ${If} $Failed != ""
    StrCpy $R9 "No se pudo poner en su lugar «$Failed». Vuelva a instalar. La versión instalada sigue como estaba."
    Goto take_out
  ${EndIf}

  ; 4. Every file is in: the shortcut, then the entry among the installed
  ; programs.
  SetOutPath "$INSTDIR"
  ClearErrors
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  SetOutPath $PLUGINSDIR
  ${If} ${Errors}
    StrCpy $R9 "No se pudo escribir «$SMPROGRAMS\${PRODUCT}.lnk»: otro programa lo tiene abierto. Ciérrelo y vuelva a instalar. La versión instalada sigue como estaba."
    Goto take_out
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; In place ("_?=", the folder unquoted and last, as NSIS wants it): the
  ; caller waits for the uninstall and gets its status.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" _?=$INSTDIR'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

  ; 5. The earlier version's files go (one that cannot, at the next start of
  ; Windows).
  RMDir /r /REBOOTOK "$INSTDIR\${OLD_FOLDER}"
  RMDir "$INSTDIR\${NEW_FOLDER}"
  Return

  ; The new version out again, the installed one back.
  take_out:
  StrCpy $List "$PLUGINSDIR\new.txt"
  StrCpy $From $INSTDIR
  StrCpy $To "$INSTDIR\${NEW_FOLDER}"
  Call MoveListed
  Call PutBackInstalled
  failed:
  ; Out of the folder first: a folder that is the run's current one stays.
  SetOutPath $PLUGINSDIR
  RMDir /r "$INSTDIR\${NEW_FOLDER}"
  Call Fail
SectionEnd

Function un.onInit
  SetRegView 64
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/FIN" $R1
  ${IfNot} ${Errors}
    Call un.RemoveRunInPlace
    Quit
  ${EndIf}
  Call un.EnsureAlone
FunctionEnd

; The copy (/FIN) that an uninstaller run in place leaves behind: removes
; that uninstaller's file, which can go once its run has ended, and the
; folder it leaves empty; after ten minutes, or for itself, at the next
; start of Windows.
Function un.RemoveRunInPlace
  SetOutPath $TEMP
  ; Only after an uninstall: an installation's entry names its folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Return
  ${EndIf}
  StrCpy $0 0
  ${Do}
    Delete "$INSTDIR\${UNINSTALLER}"
    ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 > 3000
      Delete /REBOOTOK "$INSTDIR\${UNINSTALLER}"
      ${Break}
    ${EndIf}
    Sleep 200
  ${Loop}
  RMDir /REBOOTOK "$INSTDIR"
  Delete /REBOOTOK "$EXEPATH"
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Call un.EnsureClosed
  InitPluginsDir
  ; Out of the installation's folder, which is to go.
  SetOutPath $TEMP
  File "/oname=$PLUGINSDIR\installed.txt" "${FILES_DIR}\${FILE_LIST}"
  RMDir /r "$INSTDIR\${GONE_FOLDER}"
  ; Run in place ("_?=", as the entry's commands run it), the uninstaller's
  ; own file is the running program's: it stays until the run has ended.
  ${If} $EXEPATH == "$INSTDIR\${UNINSTALLER}"
    StrCpy $Keep ${UNINSTALLER}
  ${EndIf}
  ; Only the files this version installed, by name: all set aside first, so
  ; that one that cannot be removed leaves the installation whole.
  StrCpy $List "$PLUGINSDIR\installed.txt"
  StrCpy $From $INSTDIR
  StrCpy $To "$INSTDIR\${GONE_FOLDER}"
  Call un.MoveListed
  ${If} $Failed == ""
    ClearErrors
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ${If} ${Errors}
      StrCpy $Failed "$SMPROGRAMS\${PRODUCT}.lnk"
    ${EndIf}
  ${EndIf}
  ${If} $Failed != ""
    StrCpy $R9 "No se puede quitar «$Failed»: otro programa lo tiene abierto. Ciérrelo y vuelva a desinstalar. No se quitó nada."
    StrCpy $From "$INSTDIR\${GONE_FOLDER}"
    StrCpy $To $INSTDIR
    Call un.MoveListed
    RMDir "$INSTDIR\${GONE_FOLDER}"
    Call un.Fail
  ${EndIf}
  RMDir /r /REBOOTOK "$INSTDIR\${GONE_FOLDER}"
  ; What an installer that failed or was cut short left.
  RMDir /r "$INSTDIR\${NEW_FOLDER}"
  RMDir /r "$INSTDIR\${OLD_FOLDER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Its own file, run in place, goes once this run has ended: a copy of it
  ; in the temporary folder waits for that (un.RemoveRunInPlace).
  ${If} $Keep != ""
    ClearErrors
    GetTempFileName $0
    CopyFiles /SILENT "$EXEPATH" $0
    Exec '"$0" /S /FIN _?=$INSTDIR'
    ${If} ${Errors}
      Delete /REBOOTOK "$INSTDIR\${UNINSTALLER}"
      RMDir /REBOOTOK "$INSTDIR"
    ${EndIf}
  ${EndIf}
SectionEnd
