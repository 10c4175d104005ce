"""A check run by a user who owns nothing here, for the tools' tests."""

import codecs
import json
import os
import traceback


def as_nobody(call):
    """What call returns, run in a child by a user who owns nothing here, as
    root reads every folder: a pair of status and text."""
    # The child may not read the modules it would load late: loaded here.
    codecs.lookup("latin-1")
    reading, writing = os.pipe()
    child = os.fork()
    if child == 0:
        status = 3
        try:
            os.close(reading)
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
            with os.fdopen(writing, "w") as out:
                json.dump(call(), out)
            status = 0
        except BaseException:
            traceback.print_exc()
        finally:
            os._exit(status)
    os.close(writing)
    with os.fdopen(reading) as got:
        text = got.read()
    _, status = os.waitpid(child, 0)
    assert os.waitstatus_to_exitcode(status) == 0, status
    return tuple(json.loads(text))
