"""Sessions and token information of the module's remote slots through
python3-pykcs11.

Usage: cloud_session_rows.py <module>. The module's remote-token file holds
one zVera and one jPelt account (token models "zVera" and "jPelt")."""

import calendar
import os
import sys
import time

import PyKCS11

sys.path.insert(0, os.environ["ROWRUNNER_DIR"])
from rowrunner import Rows, expect  # noqa: E402

RO = PyKCS11.CKF_SERIAL_SESSION
RW = PyKCS11.CKF_SERIAL_SESSION | PyKCS11.CKF_RW_SESSION

rows = Rows()


class Context:
    def __init__(self, module):
        self.lib = PyKCS11.PyKCS11Lib()
        self.lib.load(module)
        self.slots = {}
        for slot in self.lib.getSlotList(tokenPresent=True):
            self.slots[self.lib.getTokenInfo(slot).model.strip()] = slot
        expect(set(self.slots) == {"zVera", "jPelt"}, "remote slots: %s" % self.slots)

    def info(self, model):
        return self.lib.getTokenInfo(self.slots[model])

    def end(self):
        for slot in self.slots.values():
            self.lib.closeAllSessions(slot)


@rows.row()
def sessions_start_public_on_their_slot(c):
    for model, slot in c.slots.items():
        for flags, state in ((RO, PyKCS11.CKS_RO_PUBLIC_SESSION), (RW, PyKCS11.CKS_RW_PUBLIC_SESSION)):
            info = c.lib.openSession(slot, flags).getSessionInfo()
            expect(info.slotID == slot, "%s: session of slot %d" % (model, info.slotID))
            expect(info.state == state, "%s flags %d: state %d" % (model, flags, info.state))


@rows.row()
def utc_time_is_now_without_a_server_session(c):
    for model in c.slots:
        before = int(time.time())
        info = c.info(model)
        after = int(time.time())
        utc = info.utcTime
        expect(len(utc) == 16 and utc.isdigit() and utc.endswith("00"), "%s: utcTime %r" % (model, utc))
        shown = calendar.timegm(time.strptime(utc[:14], "%Y%m%d%H%M%S"))
        expect(before - 1 <= shown <= after + 1, "%s: utcTime %s, now %d" % (model, utc, before))
        expect(info.ulMaxSessionCount == 4 and info.ulMaxRwSessionCount == 4, "%s: maxima %d/%d" % (
            model, info.ulMaxSessionCount, info.ulMaxRwSessionCount))
        expect(info.ulSessionCount == 0, "%s: server session count %d" % (model, info.ulSessionCount))


@rows.row()
def read_write_count_is_module_wide(c):
    c.lib.openSession(c.slots["zVera"], RW)
    c.lib.openSession(c.slots["jPelt"], RW)
    c.lib.openSession(c.slots["jPelt"], RO)
    for model in c.slots:
        expect(c.info(model).ulRwSessionCount == 2, "%s: %d" % (model, c.info(model).ulRwSessionCount))


@rows.row()
def a_sign_session_record_outlives_its_session(c):
    zvera = c.lib.openSession(c.slots["zVera"], RW)
    jpelt = c.lib.openSession(c.slots["jPelt"], RW)
    expect(c.info("zVera").ulRwSessionCount == 2, "two open")
    jpelt.closeSession()
    expect(c.info("zVera").ulRwSessionCount == 1, "the seal record ends with its session")
    zvera.closeSession()
    expect(c.info("zVera").ulRwSessionCount == 1, "the sign-session record stays")
    c.lib.closeAllSessions(c.slots["zVera"])
    expect(c.info("zVera").ulRwSessionCount == 0, "closing all sessions of the slot ends it")


@rows.row()
def dummy_and_empty_pin_log_in_without_a_server_session(c):
    for pin in ("592730", ""):
        c.lib.closeAllSessions(c.slots["zVera"])
        session = c.lib.openSession(c.slots["zVera"], RO)
        other = c.lib.openSession(c.slots["zVera"], RO)
        session.login(pin)
        for s in (session, other):
            state = s.getSessionInfo().state
            expect(state == PyKCS11.CKS_RO_USER_FUNCTIONS, "PIN %r: state %d" % (pin, state))
        keys = session.findObjects([(PyKCS11.CKA_CLASS, PyKCS11.CKO_PRIVATE_KEY)])
        expect(len(keys) == 1, "PIN %r: %d private keys" % (pin, len(keys)))
        expect(c.info("zVera").ulSessionCount == 0, "PIN %r: a server session" % pin)


@rows.row()
def session_of_a_closed_handle_is_invalid(c):
    session = c.lib.openSession(c.slots["jPelt"], RO)
    session.closeSession()
    try:
        session.getSessionInfo()
    except PyKCS11.PyKCS11Error as error:
        expect(error.value == PyKCS11.CKR_SESSION_HANDLE_INVALID, "rv %#x" % error.value)
        return
    raise AssertionError("a closed session answered")


if __name__ == "__main__":
    context = Context(sys.argv[1])
    sys.exit(rows.run(context, errors=(PyKCS11.PyKCS11Error, AssertionError), after=Context.end))
