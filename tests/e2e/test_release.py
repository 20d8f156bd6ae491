"""The release packages in a fresh prefix: the portable zip run from where it was unpacked, and
the per-user installer's silent install, upgrade, refusal while Vantrel runs and silent
uninstall. The rows build on each other in file order so that one install serves them all."""
import os
import re
import shutil
import zipfile
from pathlib import Path

import pytest

from harness import EXE, send_udp, wait_until

SETUP = os.environ.get("VANTREL_SETUP", "")
PORTABLE_ZIP = os.environ.get("VANTREL_PORTABLE_ZIP", "")
VERSION = re.search(r"Vantrel-(.+)-setup\.exe$", SETUP).group(1) if SETUP else ""
UNINSTALL = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel"
RUN = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
RADIO = ("<?xml version=\"1.0\" encoding=\"utf-8\"?><RadioInfo><RadioNr>1</RadioNr>"
         "<Freq>1420000</Freq><Mode>USB</Mode></RadioInfo>")


@pytest.fixture(scope="module", autouse=True)
def packages_built():
    # The build makes both packages whenever makensis is installed, as the test command's
    # dependencies ensure; their absence is a failure, never a skip.
    assert SETUP and Path(SETUP).is_file(), f"installer not built: {SETUP!r}"
    assert PORTABLE_ZIP and Path(PORTABLE_ZIP).is_file(), f"portable zip not built: {PORTABLE_ZIP!r}"


def windows_path(session, path):
    """The C: path Wine shows the program for a file inside the prefix's drive_c."""
    relative = Path(path).relative_to(session.prefix / "drive_c")
    return "C:\\" + str(relative).replace("/", "\\")


def install_dir(session):
    return session.user_dir / "AppData" / "Local" / "Programs" / "Vantrel"


def start_menu_shortcut(session):
    return (session.user_dir / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu"
            / "Programs" / "Vantrel.lnk")


def reg_values(session, key):
    """{name: (type, data)} of the values directly under key; empty when the key is absent."""
    values = {}
    for line in session.reg("query", key, check=False).splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
    return values


def run_setup(session):
    return session.wine(SETUP, "/S", timeout=180, check=False).returncode


def test_portable_zip_keeps_settings_and_dumps_beside_the_exe(wine):
    wine.clean_settings()
    with zipfile.ZipFile(PORTABLE_ZIP) as z:
        assert z.namelist() == ["Vantrel/Vantrel.exe", "Vantrel/README.txt", "Vantrel/portable"]
        readme = z.read("Vantrel/README.txt").decode("utf-8")
        assert f"Vantrel {VERSION}" in readme and "\r\n" in readme
        assert z.read("Vantrel/Vantrel.exe") == Path(EXE).read_bytes()
        target = wine.prefix / "drive_c" / "field day"
        shutil.rmtree(target, ignore_errors=True)
        z.extractall(target)
    folder = target / "Vantrel"
    app = wine.start(exe=folder / "Vantrel.exe")
    settings = folder / "settings.ini"
    wait_until(lambda: settings.exists() and "[hrd]" in wine.settings_text(settings), 15,
               message="settings.ini beside the exe")
    # The default UDP port, which this file holds alone; the dump file follows the settings. The
    # file is made before its bytes are written, so it is read until the datagram is in it.
    dump = folder / "vantrel-udp-last.xml"

    def dump_holds_the_datagram():
        return dump.exists() and dump.read_bytes() == RADIO.encode()

    wait_until(lambda: send_udp(12060, RADIO) or dump_holds_the_datagram(), 15,
               message="the datagram in the dump file beside the exe")
    assert not wine.settings_dir.exists()
    assert app.exit() == 0
    assert not wine.settings_dir.exists()


def test_silent_install_lays_out_files_shortcut_and_uninstall_entry(wine):
    wine.clean_settings()
    assert run_setup(wine) == 0
    folder = install_dir(wine)
    assert (folder / "Vantrel.exe").read_bytes() == Path(EXE).read_bytes()
    assert (folder / "uninstall.exe").is_file()
    assert start_menu_shortcut(wine).is_file()
    location = windows_path(wine, folder)
    values = reg_values(wine, UNINSTALL)
    expected = {
        "DisplayName": ("REG_SZ", "Vantrel"),
        "DisplayVersion": ("REG_SZ", VERSION),
        "Publisher": ("REG_SZ", "QX7KB"),
        "DisplayIcon": ("REG_SZ", f'"{location}\\Vantrel.exe",0'),
        "InstallLocation": ("REG_SZ", location),
        "UninstallString": ("REG_SZ", f'"{location}\\uninstall.exe"'),
        "QuietUninstallString": ("REG_SZ", f'"{location}\\uninstall.exe" /S'),
    }
    for name, value in expected.items():
        assert values.get(name) == value, name
    kind, size = values["EstimatedSize"]
    assert kind == "REG_DWORD" and int(size, 16) >= os.path.getsize(EXE) // 1024
    # Nothing was written for all users.
    assert reg_values(wine, UNINSTALL.replace("HKCU", "HKLM")) == {}


def test_installed_exe_runs_and_a_second_install_meanwhile_fails_cleanly(wine):
    exe = install_dir(wine) / "Vantrel.exe"
    before = exe.stat().st_mtime_ns
    app = wine.start(exe=exe)
    wait_until(wine.settings_file.exists, 15, message="settings.ini in AppData")
    assert not (install_dir(wine) / "settings.ini").exists()
    assert run_setup(wine) == 2
    assert exe.stat().st_mtime_ns == before
    assert app.proc.poll() is None
    # Start with Windows on, as the check box would register it, for the uninstall below.
    wine.reg("add", RUN, "/v", "Vantrel", "/t", "REG_SZ", "/d", f'"{windows_path(wine, exe)}"', "/f")
    assert app.exit() == 0


def test_upgrade_in_place_keeps_settings_and_start_with_windows(wine):
    settings = wine.settings_file.read_bytes()
    run_value = reg_values(wine, RUN)["Vantrel"]
    assert run_setup(wine) == 0
    assert wine.settings_file.read_bytes() == settings
    assert reg_values(wine, RUN)["Vantrel"] == run_value
    assert (install_dir(wine) / "Vantrel.exe").read_bytes() == Path(EXE).read_bytes()


def test_silent_uninstall_removes_the_program_and_keeps_settings(wine):
    settings = wine.settings_file.read_bytes()
    uninstaller = install_dir(wine) / "uninstall.exe"
    # The uninstaller runs on from a copy of itself in the temp folder and returns at once.
    assert wine.wine(uninstaller, "/S", timeout=120, check=False).returncode == 0
    wait_until(lambda: not install_dir(wine).exists(), 60, message="the install folder to go")
    assert not start_menu_shortcut(wine).exists()
    wait_until(lambda: reg_values(wine, UNINSTALL) == {}, 30, message="the uninstall entry to go")
    assert "Vantrel" not in reg_values(wine, RUN)
    assert wine.settings_file.read_bytes() == settings
