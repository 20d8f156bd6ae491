"""The package script as users without the rights to install: it names the missing packages and
the command that installs them, and never tries apt-get where that cannot work. The system's
commands it asks (id, dpkg-query, sudo, apt-get) are stand-ins in a folder of the test's own."""
import pathlib
import subprocess

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "deps.sh"
MISSING = ["nsis", "libhamlib-utils"]


def stand_ins(folder, uid, sudo, apt_fails=False):
    """Writes the commands the script calls; each call is recorded in folder/calls."""
    calls = folder / "calls"
    missing = " ".join(MISSING)
    commands = {
        "id": f'echo {uid}',
        "dpkg-query": ('for p in ' + missing + '; do [ "$p" = "${!#}" ] && exit 1; done\n'
                       "printf 'install ok installed'"),
        "apt-get": f'echo "apt-get $*" >> {calls}\n' + ("exit 100" if apt_fails else "exit 0"),
    }
    if sudo == "password":
        commands["sudo"] = f'echo "sudo $*" >> {calls}\n[ "$1" = -n ] && exit 1\nexit 1'
    elif sudo == "allowed":
        commands["sudo"] = f'echo "sudo $*" >> {calls}\n[ "$1" = -n ] && shift\n"$@"'
    for name, body in commands.items():
        path = folder / name
        path.write_text("#!/bin/bash\n" + body + "\n")
        path.chmod(0o755)
    # The script's own needs besides the stand-ins.
    for tool in ("env", "bash", "cat"):
        (folder / tool).symlink_to(subprocess.run(["bash", "-c", f"command -v {tool}"],
                                                  capture_output=True, text=True).stdout.strip())
    return calls


def run_script(tmp_path, uid, sudo, apt_fails=False):
    calls = stand_ins(tmp_path, uid, sudo, apt_fails)
    result = subprocess.run(["/bin/bash", str(SCRIPT)], env={"PATH": str(tmp_path)},
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    return result, (calls.read_text().splitlines() if calls.exists() else [])


@pytest.mark.parametrize("uid, sudo, apt_fails, reason", [
    (1000, None, False, "not root and there is no sudo"),
    (1000, "password", False, "sudo asks for a password"),
    (0, None, True, "apt-get could not install them."),
    (1000, "allowed", True, "apt-get could not install them through sudo."),
], ids=["no-sudo", "sudo-with-password", "root-apt-fails", "sudo-apt-fails"])
def test_a_user_who_cannot_install_is_told_what_to_install(tmp_path, uid, sudo, apt_fails, reason):
    result, calls = run_script(tmp_path, uid, sudo, apt_fails)
    assert result.returncode != 0
    assert "These Debian packages are needed and not installed: " + " ".join(MISSING) in result.stderr
    assert reason in result.stderr
    assert "apt-get update && apt-get install -y " + " ".join(MISSING) in result.stderr
    if not apt_fails:
        assert not any(c.startswith("apt-get") for c in calls), calls


@pytest.mark.parametrize("uid, sudo", [(0, None), (1000, "allowed")], ids=["root", "sudo"])
def test_missing_packages_are_installed_where_that_is_allowed(tmp_path, uid, sudo):
    result, calls = run_script(tmp_path, uid, sudo)
    assert result.returncode == 0, result.stderr
    assert "apt-get install -y -qq " + " ".join(MISSING) in calls
    assert result.stderr == ""


def test_nothing_missing_needs_no_rights(tmp_path):
    global MISSING
    saved, MISSING = MISSING, []
    try:
        result, calls = run_script(tmp_path, 1000, None)
    finally:
        MISSING = saved
    assert (result.returncode, result.stderr, calls) == (0, "", [])
