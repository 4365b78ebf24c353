"""The demo's FTP server: a sample archive on 127.0.0.1, read-only for anonymous users except
its "incoming" folder, where they may send, make folders, rename and delete.

    demo_server.py ROOT PORT
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, port = os.path.realpath(sys.argv[1]), int(sys.argv[2])
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root)  # list and retrieve
    authorizer.override_perm("anonymous", os.path.join(root, "incoming"), perm="elradfmwMT",
                             recursive=True)
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Ostrello FTP demo archive ready."
    FTPServer(("127.0.0.1", port), handler).serve_forever()


if __name__ == "__main__":
    main()
