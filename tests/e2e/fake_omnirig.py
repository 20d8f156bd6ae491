"""The fake OmniRig (tests/e2e/omnirig_fake) in a test file's Wine prefix: installed as
C:\\OmniRig\\OmniRig.exe beside its type library, registered as OmniRig, a 32-bit program,
registers itself (in the 32-bit view of the registry only: a COM local server of OmniRig's class,
its type library and the type-library marshaler for its interfaces), its radios set through the
control file it reads, its starts read from its log."""
import shutil
import subprocess

from harness import BUILD_DIR, wait_until

FAKE_EXE = BUILD_DIR / "omnirig_fake.exe"
FAKE_TLB = BUILD_DIR / "omnirig_fake" / "omnirig.tlb"

# OmniRig's mode flags and its online state.
PM_CW_U, PM_SSB_U, PM_SSB_L, PM_DIG_U, PM_AM, PM_FM = 0x00800000, 0x02000000, 0x04000000, \
    0x08000000, 0x20000000, 0x40000000
ST_ONLINE, ST_NOTRESPONDING = 4, 3

CLASS_KEY = r"HKCR\CLSID\{0839E8C6-ED30-4950-8087-966F970F0CAE}"
IOMNIRIGX = "{501A2858-3331-467A-837A-989FDEDACC7D}"
IRIGX = "{D30A7E51-5862-45B7-BFFA-6415917DA0CF}"
LIBID = "{4FE359C5-A58F-459D-BE95-CA559FB4F270}"
TYPELIB_MARSHALER = "{00020424-0000-0000-C000-000000000046}"


class FakeOmnirig:
    def __init__(self, session):
        self.session = session
        self.folder = session.prefix / "drive_c" / "OmniRig"
        self.folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(FAKE_EXE, self.folder / "OmniRig.exe")
        shutil.copyfile(FAKE_TLB, self.folder / "omnirig.tlb")
        self.values = {"hang": 0, "exit": 0}
        for rig in (1, 2):
            self.set(rig, freq=0, freqa=0, mode=0, status=0, rigtype="")
        (self.folder / "omnirig_fake.log").write_text("")
        self.started = []

    @property
    def exe(self):
        return r"C:\OmniRig\OmniRig.exe"

    def register(self):
        assert self.session.wine(self.exe, "/regserver").returncode == 0
        # As OmniRig's own registration leaves them, a 32-bit program's: in the 32-bit view
        # only, its class a local server, and its interfaces marshalled by the type-library
        # marshaler from its registered type library.
        server = self.session.reg("query", CLASS_KEY + r"\LocalServer32", "/ve", "/reg:32")
        assert "OmniRig.exe" in server, server
        for iid in (IOMNIRIGX, IRIGX):
            stub = self.session.reg("query", rf"HKCR\Interface\{iid}\ProxyStubClsid32", "/ve",
                                    "/reg:32")
            assert TYPELIB_MARSHALER in stub.upper(), stub
        assert LIBID in self.session.reg("query", rf"HKCR\TypeLib\{LIBID}", "/s", "/reg:32").upper()
        for key in (CLASS_KEY, rf"HKCR\Interface\{IOMNIRIGX}"):
            assert self.session.wine("reg", "query", key, "/reg:64", check=False).returncode != 0, \
                f"{key} is in the 64-bit view"

    def unregister(self):
        self.session.wine(self.exe, "/unregserver", check=False)

    def _write(self):
        text = "".join(f"{k}={v}\n" for k, v in self.values.items())
        tmp = self.folder / "omnirig_fake.control.tmp"
        tmp.write_text(text)
        tmp.replace(self.folder / "omnirig_fake.control")

    def set(self, rig, **values):
        for key, value in values.items():
            self.values[f"{rig}.{key}"] = value
        self._write()

    def control(self, **values):
        self.values.update(values)
        self._write()

    def log(self):
        path = self.folder / "omnirig_fake.log"
        return path.read_text().splitlines() if path.exists() else []

    def starts(self):
        return [line for line in self.log() if line.startswith("started ")]

    def running(self):
        """The fake's processes still running in the prefix, by the log's start and exit lines."""
        started = {line.split()[1] for line in self.starts()}
        ended = {line.split()[1] for line in self.log() if line.startswith("exit ")}
        return started - ended

    def start_by_hand(self):
        """Starts the fake as its operator would, not through COM."""
        proc = subprocess.Popen(["wine", self.exe], env=self.session.env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.processes.append(proc)
        count = len(self.starts())
        wait_until(lambda: len(self.starts()) > count, 60, message="the fake OmniRig to start")
        return proc

    def close(self):
        """Ends every instance, as its operator closing OmniRig does."""
        self.control(exit=1, hang=0)
        wait_until(lambda: not self.running(), 60, message="the fake OmniRig to end")
        self.control(exit=0)
