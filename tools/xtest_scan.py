#!/usr/bin/python3
"""Types scan codes into the running application through a real X server, the
way a keyboard-wedge reader's keys arrive: raw key presses sent with the XTEST
extension, 1 ms apart, ended by Enter, with no field focused.

    tools/xtest_scan.py <build folder> <demo data folder>

It starts Xvfb (display :97) unless DISPLAY is set, copies the demo shop into a
temporary data folder (tools' scan_probe), starts the application there, scans
an order's token and a tax order's QR text, and prints each order's status
before and after. The shop given is not changed. Needs Debian's xvfb and
python3-xlib.
"""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display
from Xlib.ext import xtest


def keys_for(d, text):
    """(keycode, shift) for each character, from the server's own keymap."""
    names = {'/': 'slash', '+': 'plus', '=': 'equal'}
    out = []
    for c in text:
        keysym = XK.string_to_keysym(names.get(c, c))
        found = [(code, index) for code, index in d.keysym_to_keycodes(keysym)]
        if not found:
            raise SystemExit(f'no key for {c!r} on this server')
        code, index = min(found, key=lambda f: f[1])
        out.append((code, index % 2 == 1))
    return out


def type_code(d, text):
    shift = d.keysym_to_keycode(XK.string_to_keysym('Shift_L'))
    enter = d.keysym_to_keycode(XK.string_to_keysym('Return'))
    for code, shifted in keys_for(d, text):
        if shifted:
            xtest.fake_input(d, X.KeyPress, shift)
        xtest.fake_input(d, X.KeyPress, code)
        xtest.fake_input(d, X.KeyRelease, code)
        if shifted:
            xtest.fake_input(d, X.KeyRelease, shift)
        d.sync()
        time.sleep(0.001)
    xtest.fake_input(d, X.KeyPress, enter)
    xtest.fake_input(d, X.KeyRelease, enter)
    d.sync()


def app_window(d):
    """The application's top-level window, once it is mapped."""
    def walk(w):
        for child in w.query_tree().children:
            try:
                attrs = child.get_attributes()
                wm_class = ' '.join(child.get_wm_class() or ())
            except Exception:
                continue
            if attrs.map_state == X.IsViewable and 'lumara' in wm_class.lower():
                return child
            found = walk(child)
            if found:
                return found
        return None
    return walk(d.screen().root)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    build, demo = sys.argv[1], sys.argv[2]
    probe = os.path.join(build, 'tools', 'scan_probe')
    app = os.path.join(build, 'src', 'lumara-laundry')
    xvfb = None
    env = dict(os.environ)
    if 'DISPLAY' not in env:
        xvfb = subprocess.Popen(['Xvfb', ':97', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'])
        env['DISPLAY'] = ':97'
        time.sleep(1.5)
    env['XDG_DATA_HOME'] = tempfile.mkdtemp(prefix='xtest-scan-')
    env['QT_QPA_PLATFORM'] = 'xcb'
    env.setdefault('TZ', 'Asia/Riyadh')
    try:
        prepared = subprocess.run([probe, 'prepare', demo], env=env, check=True, capture_output=True, text=True).stdout
        codes = [line.split(' ', 2) for line in prepared.split('\n') if line]
        ids = [c[1] for c in codes]
        print('before:', subprocess.run([probe, 'status', *ids], env=env, capture_output=True, text=True).stdout.strip().replace('\n', ', '))
        shop = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        d = display.Display(env['DISPLAY'])
        if not d.has_extension('XTEST'):
            raise SystemExit('the X server has no XTEST extension')
        window = None
        for _ in range(100):
            window = app_window(d)
            if window:
                break
            time.sleep(0.1)
        if not window:
            raise SystemExit('the application showed no window')
        time.sleep(2)  # the home page drawn
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        d.sync()
        for kind, order_id, code in codes:
            print(f'scanning the {kind} of order {order_id}: {len(code)} characters')
            type_code(d, code)
            time.sleep(1.5)
        shop.terminate()
        shop.wait(timeout=10)
        print('after:', subprocess.run([probe, 'status', *ids], env=env, capture_output=True, text=True).stdout.strip().replace('\n', ', '))
    finally:
        if xvfb:
            xvfb.terminate()


if __name__ == '__main__':
    main()
