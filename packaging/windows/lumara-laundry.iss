; Installer of the Windows release (Inno Setup 6.3 or newer, Unicode).
;
;   iscc /DAppVersion=1.0.0 /DSourceDir=C:\src\lumara\staging /DOutputDir=C:\src\lumara\dist
;        packaging\windows\lumara-laundry.iss
;
; SourceDir is the application folder windeployqt filled (lumara-laundry.exe at
; its top, the Qt, OpenSSL and compiler runtime DLLs beside it); every file in it
; is installed. AppVersion must be the version the program was built with
; (project() in CMakeLists.txt). OutputDir defaults to Output beside this script.
; docs/windows.md gives the whole procedure.
;
; The shop's data live elsewhere: Qt's per-user application data folder,
; %APPDATA%\Lumara\LumaraLaundry (laundry.db with its -wal/-shm files, the key file
; laundry.key, the upgrade copies laundry.db.before-v*, a pending restore). The key
; file is protected with DPAPI for this Windows user, so the database cannot be
; read again if it is lost. This script therefore names no path outside {app}:
; no [UninstallDelete] at all, [InstallDelete] only inside {app}, and neither an
; upgrade nor an uninstall ever reaches the data folder.

#ifndef AppVersion
  #error Pass the version on the command line: /DAppVersion=X.Y.Z
#endif
#ifndef SourceDir
  #error Pass the deployed application folder on the command line: /DSourceDir=<folder>
#endif
#ifndef OutputDir
  #define OutputDir "Output"
#endif

#define AppName "Lumara Laundry"
#define AppExeName "lumara-laundry.exe"

#if !FileExists(AddBackslash(SourceDir) + AppExeName)
  #error SourceDir holds no lumara-laundry.exe
#endif

[Setup]
; Fixed for every release: it is how an upgrade finds the installed copy. Never change it.
AppId={{63B5E761-BC7E-42A1-BC16-A855470442FD}
AppName={#AppName}
AppVersion={#AppVersion}
AppVerName={#AppName} {#AppVersion}
AppPublisher=Lumara
VersionInfoVersion={#AppVersion}
; Per user, no administrator rights: {autopf} is then %LOCALAPPDATA%\Programs.
PrivilegesRequired=lowest
DefaultDirName={autopf}\{#AppName}
DefaultGroupName={#AppName}
DisableProgramGroupPage=yes
; An upgrade goes into the folder of the installed version, over it.
UsePreviousAppDir=yes
DisableDirPage=auto
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
MinVersion=10.0
; A running copy is closed (it saves as it goes) before its files are replaced.
CloseApplications=yes
RestartApplications=no
UninstallDisplayIcon={app}\{#AppExeName}
UninstallDisplayName={#AppName}
OutputDir={#OutputDir}
OutputBaseFilename=lumara-laundry-{#AppVersion}-setup
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
SetupLogging=yes

[Languages]
Name: "english"; MessagesFile: "compiler:Default.isl"

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"; Flags: unchecked

[InstallDelete]
; Qt plugins and QML modules of the version being replaced, so that none of an
; older Qt is loaded beside the new one. All inside {app}; the data folder is
; elsewhere and never named here.
Type: filesandordirs; Name: "{app}\qml"
Type: filesandordirs; Name: "{app}\generic"
Type: filesandordirs; Name: "{app}\iconengines"
Type: filesandordirs; Name: "{app}\imageformats"
Type: filesandordirs; Name: "{app}\networkinformation"
Type: filesandordirs; Name: "{app}\platforms"
Type: filesandordirs; Name: "{app}\printsupport"
Type: filesandordirs; Name: "{app}\qmltooling"
Type: filesandordirs; Name: "{app}\styles"
Type: filesandordirs; Name: "{app}\tls"
Type: filesandordirs; Name: "{app}\translations"
Type: files; Name: "{app}\*.dll"

[Files]
Source: "{#SourceDir}\*"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
Name: "{autoprograms}\{#AppName}"; Filename: "{app}\{#AppExeName}"; WorkingDir: "{app}"
Name: "{autodesktop}\{#AppName}"; Filename: "{app}\{#AppExeName}"; WorkingDir: "{app}"; Tasks: desktopicon

[Run]
Filename: "{app}\{#AppExeName}"; Description: "{cm:LaunchProgram,{#AppName}}"; Flags: nowait postinstall skipifsilent

; No [UninstallDelete] section, on purpose: the uninstaller removes only the files
; it installed, and the shop's data folder must survive an uninstall (a shop that
; reinstalls finds its orders, customers and key as they were).
