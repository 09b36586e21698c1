# An FTP server for the FTP client tests: ftp_server.py PORT DIRECTORY.
# User "jan" with password "tajne" and anonymous users read DIRECTORY.
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

port, root = int(sys.argv[1]), sys.argv[2]
authorizer = DummyAuthorizer()
authorizer.add_user("jan", "tajne", root, perm="elr")
authorizer.add_anonymous(root)
FTPHandler.authorizer = authorizer
FTPHandler.banner = "Serwer testowy gotowy"
logging.basicConfig(level=logging.DEBUG, stream=sys.stderr)
FTPServer(("127.0.0.1", port), FTPHandler).serve_forever()
