"""A loopback stand-in for FLRig's XML-RPC server, built on Python's own xmlrpc.server: the
calls are read and the answers (values and faults) written by that real XML-RPC implementation.

Each call is recorded with its time and the connection it came on. The methods answer from a
table the test may change while the program polls: a value, xmlrpc.client.Fault (sent as a
fault), Delay (answered late), or the raw actions Close and Raw, which take the place of the
whole HTTP response. protocol "HTTP/1.0" (Python's default) closes the connection after each
response, "HTTP/1.1" keeps it, as FLRig itself does."""
import socketserver
import threading
import time
import xmlrpc.client
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer


def default_values():
    return {"rig.get_vfo": "14074000", "rig.get_mode": "USB", "rig.get_xcvr": "IC-7300"}


class Close:
    """Closes the connection instead of answering."""


class Raw:
    """Sends these bytes as they are instead of an HTTP response, then closes."""

    def __init__(self, data):
        self.data = data


class Delay:
    """Answers with the value only after a pause."""

    def __init__(self, seconds, value):
        self.seconds = seconds
        self.value = value


class Call:
    def __init__(self, connection, method, when, wall):
        self.connection = connection
        self.method = method
        self.time = when
        self.wall = wall

    def __repr__(self):
        return f"Call({self.connection}, {self.method!r})"


class _Server(socketserver.ThreadingMixIn, SimpleXMLRPCServer):
    daemon_threads = True
    allow_reuse_address = True


class FakeFlrig:
    def __init__(self, protocol="HTTP/1.0", values=None):
        self.values = default_values() if values is None else dict(values)
        self.calls = []
        self.accepted = 0
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        owner = self

        class Handler(SimpleXMLRPCRequestHandler):
            rpc_paths = ("/RPC2",)
            protocol_version = protocol

            def setup(self):
                super().setup()
                with owner.lock:
                    self.connection_number = owner.accepted
                    owner.accepted += 1

            def do_POST(self):
                # As the standard handler does, with a look at the method first, so that a
                # test can put something that is no response in the response's place.
                if not self.is_rpc_path_valid():
                    self.report_404()
                    return
                data = self.rfile.read(int(self.headers["content-length"]))
                method = xmlrpc.client.loads(data)[1]
                action = owner._record(self.connection_number, method)
                if action is Close or isinstance(action, Close):
                    self.close_connection = True
                    return
                if isinstance(action, Raw):
                    self.wfile.write(action.data)
                    self.wfile.flush()
                    self.close_connection = True
                    return
                response = self.server._marshaled_dispatch(data, None, self.path)
                self.send_response(200)
                self.send_header("Content-type", "text/xml")
                self.send_header("Content-length", str(len(response)))
                self.end_headers()
                self.wfile.write(response)
                self.wfile.flush()

            def log_message(self, *args):
                pass

        self.server = _Server(("127.0.0.1", 0), requestHandler=Handler, logRequests=False,
                              allow_none=False)
        for method in ("rig.get_vfo", "rig.get_mode", "rig.get_xcvr"):
            self.server.register_function(self._method(method), method)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def _record(self, connection, method):
        call = Call(connection, method, time.monotonic(), time.time())
        with self.lock:
            self.calls.append(call)
            action = self.values.get(method)
            self.changed.notify_all()
        if callable(action) and not isinstance(action, type):
            action = action(call)
        call.action = action
        return action

    def _method(self, name):
        def answer():
            with self.lock:
                call = [c for c in self.calls if c.method == name][-1]
            action = call.action
            if isinstance(action, Delay):
                time.sleep(action.seconds)
                action = action.value
            if isinstance(action, xmlrpc.client.Fault):
                raise action
            return action
        return answer

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    # -- scripting and inspection ------------------------------------------------------
    def set_value(self, method, value):
        with self.lock:
            self.values[method] = value

    def methods(self):
        with self.lock:
            return [c.method for c in self.calls]

    def calls_of(self, method):
        with self.lock:
            return [c for c in self.calls if c.method == method]

    def wait_for(self, predicate, timeout=20, message="the fake FLRig"):
        deadline = time.monotonic() + timeout
        while True:
            result = predicate(self)
            if result:
                return result
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out after {timeout}s waiting for {message}; "
                                     f"calls so far: {self.methods()[-20:]}")
            with self.lock:
                self.changed.wait(min(left, 0.2))
