"""A loopback stand-in for FLRig's XML-RPC server, built on Python's own xmlrpc.server: the
calls are read and the answers (values and faults) written by that real XML-RPC implementation.

Each call is recorded with its time and the connection it came on. The methods answer from a
table the test may change while the program polls: a value, xmlrpc.client.Fault (sent as a
fault), Delay (answered late), CloseAfter (answered, then the connection closed unannounced), or
the raw actions Close and Raw, which take the place of the whole HTTP response. protocol "HTTP/1.0" (Python's default) closes the connection after each
response, "HTTP/1.1" keeps it, as FLRig itself does."""
import time
import xmlrpc.client
from xmlrpc.server import SimpleXMLRPCDispatcher, SimpleXMLRPCRequestHandler

from fake_tcp_server import FakeTcpServer, Record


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


class CloseAfter:
    """Answers with the value, then closes the connection without having said so in the
    response, as a server does with a kept connection that then stands idle too long."""

    def __init__(self, value):
        self.value = value


class Call(Record):
    """One call as received: its method is its text; host is the request's Host header (see
    Record for the stamps)."""

    def __init__(self, connection, method, host):
        super().__init__(connection, method, host=host)

    @property
    def method(self):
        return self.text


class _Connection:
    """What the standard request handler asks of its server, for one connection: the dispatch
    of a call by the XML-RPC dispatcher, and which connection it came on."""

    logRequests = False

    def __init__(self, dispatcher, number):
        self.dispatcher = dispatcher
        self.number = number

    def _marshaled_dispatch(self, *args, **kwargs):
        return self.dispatcher._marshaled_dispatch(*args, **kwargs)


class FakeFlrig(FakeTcpServer):
    def __init__(self, protocol="HTTP/1.0", values=None):
        self.values = default_values() if values is None else dict(values)
        owner = self

        class Handler(SimpleXMLRPCRequestHandler):
            rpc_paths = ("/RPC2",)
            protocol_version = protocol

            def do_POST(self):
                # As the standard handler does, with a look at the method first, so that a
                # test can put something that is no response in the response's place.
                if not self.is_rpc_path_valid():
                    self.report_404()
                    return
                data = self.rfile.read(int(self.headers["content-length"]))
                method = xmlrpc.client.loads(data)[1]
                call = owner._record(self.server.number, method, self.headers.get("Host"))
                action = call.action
                if isinstance(action, Delay):
                    time.sleep(action.seconds)
                call.mark_replied()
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
                if isinstance(action, CloseAfter):
                    self.close_connection = True

            def log_message(self, *args):
                pass

        self.handler = Handler
        self.dispatcher = SimpleXMLRPCDispatcher(allow_none=False, encoding=None)
        for method in ("rig.get_vfo", "rig.get_mode", "rig.get_xcvr"):
            self.dispatcher.register_function(self._method(method), method)
        super().__init__(name="the fake FLRig")

    def serve(self, conn, number):
        # The standard handler reads and answers requests on the connection until it ends.
        self.handler(conn, ("127.0.0.1", 0), _Connection(self.dispatcher, number))

    def _record(self, connection, method, host):
        call = Call(connection, method, host)
        with self.lock:
            action = self.values.get(method)
        if callable(action) and not isinstance(action, type):
            call.action = None
            self.record(call)
            action = action(call)
        else:
            self.record(call)
        call.action = action
        return call

    def _method(self, name):
        def answer():
            with self.lock:
                call = [c for c in self.records if c.method == name][-1]
            action = call.action
            if isinstance(action, (Delay, CloseAfter)):
                action = action.value
            if isinstance(action, xmlrpc.client.Fault):
                raise action
            return action
        return answer

    # -- scripting and inspection ------------------------------------------------------
    @property
    def calls(self):
        return self.records

    @property
    def accepted(self):
        return self.connection_count()

    def set_value(self, method, value):
        with self.lock:
            self.values[method] = value

    def methods(self):
        return self.texts()

    def calls_of(self, method):
        with self.lock:
            return [c for c in self.records if c.method == method]
