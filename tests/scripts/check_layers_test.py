"""The layer check refuses each kind of wrong include and passes a tree that keeps the order."""
import pathlib
import subprocess
import sys

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"
sys.path.insert(0, str(SCRIPT.parent))
import check_layers  # noqa: E402


def make_tree(root, files, readme=True):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    if readme:
        (root / "README.md").write_text("## Layout\n\n" + check_layers.readme_order_line() + "\n")


GOOD = {
    "base/text.h": "#pragma once\n#include <string>\n",
    "base/socket_win.cpp": '#include <winsock2.h>\n#include "base/text.h"\n',
    "status/record.h": '#include "base/text.h"\n',
    "sources/reader_win.cpp": '#include "status/record.h"\n#include "system/log_win.h"\n',
    "app/main_win.cpp": '#include "sources/reader_win.h"\n#include "ui/window_win.h"\n',
    "sources/rig/poller_win.cpp": '#include "sources/rig/link_win.h"\n#include "sources/rig/hrd/frame.h"\n'
                                  '#include "sources/dump_win.h"\n',
    "tests/core/record_test.cpp": '#include "app/anything.h"\n#include <windows.h>\n',
    "ui/board_win.cpp": '#include "ui/board_win.h"\n#include "ui/window_win.h"\n',
    "ui/window_win.h": '#include "ui/text_win.h"\n',
}


@pytest.mark.parametrize(
    "name, text, expected",
    [
        ("base/up.h", '#include "status/record.h"\n', "base/ includes status/record.h from a higher layer"),
        ("system/log_win.cpp", '#include "app/app_state_win.h"\n', "from a higher layer"),
        ("posting/poster.cpp", '#include "sources/reader.h"\n', "from its peer sources/"),
        ("update/check.cpp", '#include "posting/http.h"\n', "from its peer posting/"),
        ("status/record.cpp", "#include <windows.h>\n", "platform-free file includes windows.h"),
        ("settings/rules.cpp", '#include "base/socket_win.h"\n', "platform-free file includes base/socket_win.h"),
        ("ui/form.cpp", '#include "tests/support/x.h"\n', "program code includes tests/support/x.h"),
        ("gadgets/thing.cpp", "", "folder 'gadgets' has no place in the layer order"),
        ("sources/wsjtx/listener_win.cpp", '#include "sources/rig/rig_state.h"\n',
         "family wsjtx/ includes sources/rig/rig_state.h from the family rig/"),
        ("sources/rig/hrd/frame.cpp", '#include "sources/logger/tags.h"\n',
         "family rig/ includes sources/logger/tags.h from the family logger/"),
        ("sources/udp_win.cpp", '#include "sources/logger/tags.h"\n',
         "the top of sources/ includes sources/logger/tags.h from the family logger/"),
        ("ui/text_win.cpp", '#include "ui/text_win.h"\n#include "ui/board_win.h"\n',
         "text_win.cpp:2: include circle in ui/: board_win → window_win → text_win → board_win"),
    ],
)
def test_each_wrong_include_is_named(tmp_path, name, text, expected):
    make_tree(tmp_path, {**GOOD, name: text})
    problems = check_layers.check(tmp_path)
    assert len(problems) == 1 and expected in problems[0], problems
    assert problems[0].startswith(name)


def test_a_tree_in_order_passes_and_the_script_says_so(tmp_path):
    make_tree(tmp_path, GOOD)
    result = subprocess.run([sys.executable, str(SCRIPT), str(tmp_path)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout
    assert "layer order: 0 problem(s)" in result.stdout


def test_a_wrong_include_fails_the_script(tmp_path):
    make_tree(tmp_path, {**GOOD, "status/record.cpp": '#include "ui/window_win.h"\n'})
    result = subprocess.run([sys.executable, str(SCRIPT), str(tmp_path)], capture_output=True, text=True)
    assert result.returncode == 1
    assert "status/record.cpp:1: status/ includes ui/window_win.h from a higher layer" in result.stdout


def test_readme_must_state_the_order(tmp_path):
    make_tree(tmp_path, GOOD, readme=False)
    (tmp_path / "README.md").write_text("Layer order: `app/` → `base/`\n")
    problems = check_layers.check(tmp_path)
    assert problems == [f'README.md: no line "{check_layers.readme_order_line()}"']
