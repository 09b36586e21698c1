"""A PKCS#11 client holding a session while the test changes the card.

Arguments: module path, ready file, go file. Opens a session on the token
labelled "Karta IAS", creates the ready file, waits for the go file, then
prints one line per call made on the old session: "<call>: <result name>".
"""
import os
import sys
import time

import PyKCS11


def result_of(call):
    try:
        call()
        return "CKR_OK"
    except PyKCS11.PyKCS11Error as error:
        return PyKCS11.CKR.get(error.value, str(error.value))


def main():
    module, ready, go = sys.argv[1:4]
    lib = PyKCS11.PyKCS11Lib()
    lib.load(module)
    slot = None
    for candidate in lib.getSlotList(tokenPresent=True):
        try:
            if lib.getTokenInfo(candidate).label.strip() == "Karta IAS":
                slot = candidate
                break
        except PyKCS11.PyKCS11Error:
            continue
    if slot is None:
        print("no token")
        return 1
    session = lib.openSession(slot)
    print("objects before: %d" % len(session.findObjects()))
    sys.stdout.flush()
    open(ready, "w").close()
    deadline = time.time() + 30
    while not os.path.exists(go) and time.time() < deadline:
        time.sleep(0.05)
    print("findObjects: " + result_of(session.findObjects))
    print("getSessionInfo: " + result_of(session.getSessionInfo))
    print("findObjects again: " + result_of(session.findObjects))
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
