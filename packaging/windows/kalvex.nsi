; Installateur Windows de Kalvex (64 bits), fait par packaging/windows/make_delivery.sh :
;   makensis -DVERSION=1.1.0.0 -DSTAGE=<dossier des fichiers> -DOUTFILE=<setup.exe> kalvex.nsi
; (-DCOMPRESSOR=zlib pour un essai rapide ; lzma solide sinon).
;
; Installe dans %ProgramFiles%\Kalvex : kalvex.exe, Kalvex.ini.example, README.md, les
; tâches planifiées tasks\kalvex-<portail>.xml et uninstall.exe ; une entrée du menu
; Démarrer et une entrée dans « Applications et fonctionnalités ». Kalvex.ini, les
; réglages du concessionnaire, n'est jamais installé : une réinstallation ou une mise à
; jour le laisse tel quel, et la désinstallation le garde (le dossier reste avec lui).
; Silencieux avec /S (setup et uninstall.exe), autre dossier avec /D=<dossier>.

Unicode true
Target amd64-unicode
!ifndef COMPRESSOR
  !define COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${COMPRESSOR}
RequestExecutionLevel admin
ManifestDPIAware true

!ifndef VERSION | STAGE | OUTFILE
  !error "VERSION, STAGE et OUTFILE sont à donner par -D"
!endif

!include MUI2.nsh
!include x64.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kalvex"

Name "Kalvex ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kalvex"
BrandingText "Kalvex ${VERSION}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductName" "Kalvex"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileDescription" "Installation de Kalvex"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "LegalCopyright" ""

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Kalvex"
  SetOutPath "$INSTDIR"
  File "${STAGE}\kalvex.exe"
  File "${STAGE}\Kalvex.ini.example"
  File "${STAGE}\README.md"
  SetOutPath "$INSTDIR\tasks"
  File "${STAGE}\tasks\kalvex-*.xml"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Kalvex"
  CreateShortcut "$SMPROGRAMS\Kalvex\Kalvex.lnk" "$INSTDIR\kalvex.exe"
  CreateShortcut "$SMPROGRAMS\Kalvex\Lisez-moi.lnk" "$WINDIR\notepad.exe" '"$INSTDIR\README.md"'
  CreateShortcut "$SMPROGRAMS\Kalvex\Désinstaller Kalvex.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kalvex"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kalvex"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kalvex.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Seuls les fichiers installés partent : Kalvex.ini, et tout ce que le concessionnaire a
; ajouté, restent, et le dossier avec eux.
Section "Uninstall"
  Delete "$INSTDIR\kalvex.exe"
  Delete "$INSTDIR\Kalvex.ini.example"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\tasks\kalvex-*.xml"
  RMDir "$INSTDIR\tasks"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Kalvex\Kalvex.lnk"
  Delete "$SMPROGRAMS\Kalvex\Lisez-moi.lnk"
  Delete "$SMPROGRAMS\Kalvex\Désinstaller Kalvex.lnk"
  RMDir "$SMPROGRAMS\Kalvex"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
