"""A PKCS#11 client counting the module's slots while the test changes the card.

Arguments: module path, work folder, number of changes. Prints "slots: <n>"
after C_Initialize, then for each change i creates ready<i> in the work
folder, waits for go<i> and prints the count again.
"""
import os
import sys
import time

import PyKCS11


def wait_for(path):
    for _ in range(600):
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


def main():
    module, folder, changes = sys.argv[1], sys.argv[2], int(sys.argv[3])
    lib = PyKCS11.PyKCS11Lib()
    lib.load(module)
    print("slots: %d" % len(lib.getSlotList()))
    for i in range(changes):
        sys.stdout.flush()
        open(os.path.join(folder, "ready%d" % i), "w").close()
        if not wait_for(os.path.join(folder, "go%d" % i)):
            print("no go %d" % i)
            return 1
        print("slots: %d" % len(lib.getSlotList()))
    lib.lib.C_Finalize()
    return 0


if __name__ == "__main__":
    sys.exit(main())
