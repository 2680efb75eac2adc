#!/usr/bin/python3
"""Time a desktop mail client opening a folder, as a user sees it: from the
start (or from the click on the folder) to the first text pixels in the
client's message list, polled from the X server. The client runs in its own
session with the HOME it is given and is killed (not asked to quit) once the
list shows or the time limit passes. Prints one JSON line.

  peer_open.py CLIENT HOME SHOTS [--click X,Y] [--region X0,Y0,X1,Y1]
               [--limit S] [--leave X,Y --index FILE] [-- ARGS]

CLIENT   the program (claws-mail, sylpheed, ...), started with ARGS.
HOME     its home directory, already holding its profile.
SHOTS    a path prefix: SHOTS-shown.png is the screen at detection,
         SHOTS-before.png the list area at the last poll before it.
--click  click there once the window is drawn (the folder in the tree);
         the time is then taken from the click.
--region the list area, in screen pixels (a few rows below the headings).
--leave  after the list shows, click there (another folder): the client
         then writes its index of the folder, FILE, before it is killed
         (at most 120 s). Asking it to quit instead can take many minutes.
Needs python3-xlib and DISPLAY."""
import json, os, signal, struct, subprocess, sys, time, zlib
from Xlib import X, display
from Xlib.ext import xtest

DARK = 100    # a channel below this is text
LIGHT = 200   # above this, the list's background


def args():
    a = sys.argv[1:]
    extra = []
    if '--' in a:
        i = a.index('--')
        extra, a = a[i + 1:], a[:i]
    opts = {'click': None, 'region': None, 'limit': 120.0, 'leave': None, 'index': None}
    pos = []
    i = 0
    while i < len(a):
        if a[i].startswith('--'):
            opts[a[i][2:]] = a[i + 1]
            i += 2
        else:
            pos.append(a[i])
            i += 1
    if len(pos) != 3 or opts['region'] is None:
        sys.exit(__doc__)
    return pos, opts, extra


def write_png(path, width, height, data):
    """data: the X server's 32-bit pixels (B G R x)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        line = data[y * width * 4:(y + 1) * width * 4]
        for x in range(width):
            rows += bytes((line[4 * x + 2], line[4 * x + 1], line[4 * x]))
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(bytes(rows), 1)) + chunk(b'IEND', b''))


DARK_TABLE = bytes(1 if v < DARK else 0 for v in range(256))
LIGHT_TABLE = bytes(1 if v > LIGHT else 0 for v in range(256))


def has_text(data, pixels):
    """Some text on a mostly light background (the bare screen is black)."""
    green = data[1::4]
    light = green.translate(LIGHT_TABLE).count(1)
    dark = green.translate(DARK_TABLE).count(1)
    return light > pixels * 0.4 and dark >= 40


def leave_folder(d, root, where, index, since):
    """Clicks on another folder and waits for the index to be written whole."""
    click(d, root, where)
    deadline = time.monotonic() + 120
    last = None
    while time.monotonic() < deadline:
        time.sleep(0.5)
        try:
            st = os.stat(index)
        except OSError:
            continue
        if st.st_mtime < time.time() - (time.monotonic() - since) - 1:
            continue   # an older index
        if last == st.st_size:
            return True
        last = st.st_size
    return False


def click(d, root, where):
    """A left click at X,Y through the server's test extension; returns when it was sent."""
    x, y = (int(v) for v in where.split(','))
    root.warp_pointer(x, y)
    d.sync()
    sent = time.monotonic()
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
    return sent


def clear_screen(d, root):
    """A black screen, so what an earlier client left on it is not taken for text."""
    root.change_attributes(background_pixel=d.screen().black_pixel)
    root.clear_area(0, 0, 0, 0)
    d.sync()


def main():
    (client, home, shots), opts, extra = args()
    x0, y0, x1, y1 = (int(v) for v in opts['region'].split(','))
    w, h = x1 - x0, y1 - y0
    limit = float(opts['limit'])
    d = display.Display()
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    clear_screen(d, root)
    others = [w for w in root.query_tree().children
              if w.get_attributes().map_state == X.IsViewable and not w.get_attributes().override_redirect]
    if others:
        return {'client': client, 'error': 'another window is on the screen: %s' % hex(others[0].id)}
    tmp = os.path.join(home, 'tmp')
    os.makedirs(tmp, exist_ok=True)
    env = {'PATH': '/usr/bin:/bin', 'HOME': home, 'DISPLAY': os.environ['DISPLAY'], 'LANG': 'C.UTF-8',
           'USER': 'root', 'LOGNAME': 'root', 'SHELL': '/bin/bash', 'XDG_RUNTIME_DIR': tmp, 'TMPDIR': tmp}
    log = open(os.path.join(home, 'client.log'), 'wb')
    t0 = time.monotonic()
    proc = subprocess.Popen([client] + extra, env=env, stdout=log, stderr=log, start_new_session=True, cwd=home)
    mapped = None
    start = t0
    result = {'client': client, 'args': extra}

    def grab():
        return root.get_image(x0, y0, w, h, X.ZPixmap, 0xffffffff).data

    try:
        deadline = t0 + limit
        # The first top-level window.
        while mapped is None and time.monotonic() < deadline:
            while d.pending_events():
                ev = d.next_event()
                if ev.type == X.MapNotify and not ev.override and mapped is None:
                    mapped = time.monotonic()
            time.sleep(0.005)
        if mapped is None:
            result['error'] = 'no window'
            return result
        result['map_ms'] = round((mapped - t0) * 1000, 1)
        if opts['click']:
            # Wait until the window has drawn and settled, then click on the folder.
            time.sleep(1.5)
            start = click(d, root, opts['click'])
        before = grab()
        shown = None
        while time.monotonic() < deadline:
            now = time.monotonic()
            data = grab()
            if has_text(data, w * h):
                shown = now
                break
            before = data
            if proc.poll() is not None:
                result['error'] = 'ended with %d' % proc.returncode
                return result
            time.sleep(0.01)
        if shown is None:
            result['error'] = 'no list within %g s' % limit
        else:
            result['shown_ms'] = round((shown - start) * 1000, 1)
            result['from'] = 'click' if opts['click'] else 'exec'
        full = root.get_image(0, 0, d.screen().width_in_pixels, d.screen().height_in_pixels, X.ZPixmap, 0xffffffff)
        write_png(shots + '-shown.png', d.screen().width_in_pixels, d.screen().height_in_pixels, full.data)
        write_png(shots + '-before.png', w, h, before)
        if shown is not None and opts['leave']:
            result['index_written'] = leave_folder(d, root, opts['leave'], opts['index'], t0)
        return result
    finally:
        # Killed, never asked: a client may take many minutes to quit with
        # a big folder open.
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            pass
        proc.wait()


if __name__ == '__main__':
    # A time limit from outside still ends the client (in main's finally).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit('peer_open: stopped'))
    print(json.dumps(main()), flush=True)
