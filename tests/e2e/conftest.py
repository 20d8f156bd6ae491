import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

from harness import Dashboard, WineSession  # noqa: E402


@pytest.fixture(scope="module")
def wine(request):
    """A display and Wine prefix of this test file's own."""
    name = os.path.splitext(os.path.basename(request.module.__file__))[0]
    session = WineSession(name, dpi=getattr(request.module, "WINE_DPI", None))
    yield session
    session.close()


@pytest.fixture
def session(wine):
    """The module's session with a clean settings folder; ends every process the test started."""
    wine.clean_settings()
    yield wine
    for proc in wine.processes:
        if proc.poll() is None:
            proc.kill()
            try:
                proc.wait(timeout=10)
            except Exception:
                pass
    wine.processes.clear()


@pytest.fixture
def dashboard():
    """A loopback dashboard that records every request and answers 200."""
    board = Dashboard()
    yield board
    board.close()
