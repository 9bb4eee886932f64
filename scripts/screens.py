"""Drives the windowed game through its automation port to every screen and takes a picture of
each: the helper of scripts/screens.sh, which gives it GAME (the program), DATA (an empty data
folder), OUT (the pictures' folder) and PAGE (the gallery page to write)."""
import json
import os
import re
import socket
import subprocess
import struct
import sys
import zlib

out, page = os.environ["OUT"], os.environ["PAGE"]
proc = subprocess.Popen(
    ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", os.environ["GAME"],
     "--automation-port", "0", "--data-dir", os.environ["DATA"], "--seed", "7",
     "--frame-time", str(1 / 60)],
    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
port = None
for line in proc.stdout:
    m = re.search(r"automation port (\d+)", line)
    if m:
        port = int(m.group(1))
        break
if port is None:
    sys.exit("the game did not open its automation port")
conn = socket.create_connection(("127.0.0.1", port), timeout=120)
io = conn.makefile("rw")
shots = []


def fail(message):
    # Quitting through the port ends the game and its X server with it; killing xvfb-run would
    # leave both behind.
    try:
        io.write("quit\n")
        io.flush()
        proc.wait(timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        proc.kill()
    sys.exit(message)


def do(cmd):
    io.write(cmd + "\n")
    io.flush()
    answer = json.loads(io.readline())
    if not answer.get("ok"):
        fail(f"'{cmd}' failed: {answer.get('error')}")
    return answer


def recompress(path):
    """The same pixels, packed at zlib's best level: a quarter smaller than the game writes them."""
    data = open(path, "rb").read()
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IDAT":
            if not idat:
                chunks.append((b"IDAT", None))
            idat += body
        else:
            chunks.append((kind, body))
    packed = zlib.compress(zlib.decompress(idat), 9)
    with open(path, "wb") as f:
        f.write(data[:8])
        for kind, body in chunks:
            body = packed if body is None else body
            f.write(struct.pack(">I", len(body)) + kind + body)
            f.write(struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def shot(name, title, what):
    do("step 2")  # the frame that shows the last command's effect
    do(f"screenshot {os.path.abspath(out)}/{name}.png")
    recompress(f"{out}/{name}.png")
    shots.append((name, title, what))
    print(f"{name}.png  {title}", flush=True)


def tutorial():
    return do("state").get("tutorial") or {}


def hold(x, y, seconds):
    do(f"touch Began {x} {y}")
    do(f"wait {seconds}")
    do(f"touch Ended {x} {y}")


def popup(name):
    return f"Interface/Popups/{name}(Clone)"


shop_tile = "Button - Gradient With Shadow - Blue"

# ---- start
do("step 30")
shot("menu", "Menu", "The first screen: the sign-in choices over the title.")
do("click ButtonGuest")
do("step 1")
shot("loading", "Loading", "The loading screen while the first aquarium opens.")
do("wait 1")

# ---- the tutorial, as a new player who does what each hint says
feed = (360, 78)
seen = set()
for turn in range(300):
    t = tutorial()
    if not t or t.get("finished"):
        break
    key = (t["step"], t.get("hint"), t["showing"])
    if t["showing"] and key not in seen:
        seen.add(key)
        do("wait 0.6")  # the hint's fade-in
        n = len(seen)
        merge = (t.get("awaits") or "").endswith("ButtonUpgrade")
        hint = t.get("hint") or "(no hint)"
        shot(f"tutorial-{n:02d}", f"Tutorial {n}" + (": merge" if merge else ""),
             f"Step {t['step']}, hint \"{hint}\"." +
             (" Two fed fish of one kind and the merge button." if merge else ""))
        t = tutorial()
    awaits = t.get("awaits")
    if awaits == "Interface/EatButt" and t.get("spotlight"):
        x, y, w, h = t["spotlight"]
        feed = (x + w / 2, y + h / 2)
        hold(*feed, 2)
    elif awaits:
        do("click " + awaits)
    elif t.get("dismissOnClick"):
        do("tap 4 400")
        do("wait 0.3")
    elif not t["showing"] and t["step"] in (1, 3):
        hold(*feed, 2)  # the wait for a fish to be fed
    else:
        do("wait 0.3")
if not tutorial().get("finished"):
    fail("the tutorial did not finish")
do("wait 0.6")  # the last hint's fade-out
shot("tutorial-done", "Tutorial complete", "The banner that ends the tutorial.")
do("wait 5")
shot("game", "Game", "The first aquarium after the tutorial: resources on top, list and shop below.")

# ---- the shop, the list and the selection
do("click ButtonShop")
do("wait 0.5")
shot("shop-fish", "Shop: fish", "The shop's fish tab.")
do("click Interface/Shop/ButtonTabGrass")
do("wait 0.3")
shot("shop-plants", "Shop: plants", "The shop's plant tab.")
do("click Interface/Shop/ButtonTabFish")
do("wait 0.3")
do(f"click Interface/Shop/ContentFish/BuyButton[1]/{shop_tile}")
do("wait 0.5")
shot("dialog-short", "Dialog: not enough money", "A fish dearer than the purse.")
do("key Escape")
do("key Escape")
do("wait 0.3")
do("click ButtonList")
do("wait 0.5")
do("click Interface/ListAqua/Groups/GroupContent/FishIcon/Back")
do("wait 0.3")
shot("list", "Aquarium list", "The aquarium's fish and plants by kind; the chosen kind's members below.")
do("click Interface/ListAqua/Members/MemberContent/FishIcon/Back")
do("wait 1.5")
shot("select-fish", "Selection: a fish", "A fish chosen from the list: the camera on it, its panel and the feed button.")
do("click ButtonList")
do("click Interface/ListAqua/Groups/GroupContent/FishIcon[1]/Back")
do("click Interface/ListAqua/Members/MemberContent/FishIcon/Back")
do("wait 1.5")
shot("select-plant", "Selection: a plant", "A plant chosen from the list, with its improvement window.")
do("key Escape")
do("wait 0.3")
do("click ButtonMaxFish")
do("wait 0.5")
shot("dialog-room", "Dialog: room for fish", "The \"+\" beside the fish count: more room, for diamonds.")
do("key Escape")
do("wait 0.3")

# ---- the resource shop, the video and the store stand-ins
do("click ButtonFreeShop")
do("wait 0.5")
shot("resources-free", "Resource shop: free", "Resources for a watched video.")
do("ads watched")
do(f"click {popup('AlmazeShop')}/FreeShop/FreeMoney1")
do("wait 1")
shot("video", "Video", "The stand-in rewarded video, its countdown and its skip button.")
do("wait 5")
shot("video-reward", "After the video", "What a watched video gave.")
do("key Escape")
do(f"click {popup('AlmazeShop')}/GemsShopDisabled")
do("wait 0.3")
shot("resources-gems", "Resource shop: diamonds", "Diamond packs for money, through the store.")
do("store purchased")
do(f"click {popup('AlmazeShop')}/GemsShop/Gems10")
do("wait 0.5")
shot("store", "Store", "The stand-in store's purchase sheet.")
do("wait 2")
shot("store-done", "Dialog: purchase", "What the purchase gave.")
do("key Escape")
# Diamonds enough for both other locations.
while do("state")["almaze"] < 1250:
    do(f"click {popup('AlmazeShop')}/GemsShop/Gems150")
    do("wait 2")
    do("key Escape")
do("key Escape")
do("wait 0.3")

# ---- settings
do("click ButtonSettings")
do("wait 0.5")
shot("settings", "Settings", "Sound, notifications, language, graphics and the account.")
do("click Interface/Settings/SettingWindow(Clone)/ButtonClearData")
do("wait 0.5")
shot("dialog-reset", "Dialog: reset progress", "The question before the progress is wiped.")
do("key Escape")
do("key Escape")
do("wait 0.3")

# ---- the map and the other locations
do("click ButtonMap")
do("wait 0.5")
shot("map", "Map", "The locations: where the player is, and the price of the others.")
for n, (caption, what) in enumerate([("River 2", "The second river."), ("Sea 1", "The sea.")], 1):
    entry = f"{popup('MapPref')}/Location{n}"
    do(f"click {entry}")
    do("wait 0.5")
    if n == 1:
        shot("dialog-location", "Dialog: unlock a location", "A location for sale, for money or diamonds.")
    do(f"click {popup('PoupBuyErrorLocate')}/ButtonBuyAlmaze")
    do("wait 0.3")
    do(f"click {entry}")
    do("wait 1.5")
    shot(f"location-{n}", caption, what + " The banner names it on arrival.")
    do("wait 4")
    if n == 1:
        do("click ButtonMap")
        do("wait 0.5")
shot("location-2-later", "Sea 1, a moment later", "The sea once the banner has gone.")
do("quit")
proc.wait()

with open(page, "w") as f:
    f.write("# Screens\n\nEvery screen of the game in a phone-sized window, made by "
            "`bash scripts/screens.sh` through the automation port (see `automation.md`).\n")
    for name, title, what in shots:
        f.write(f"\n## {title}\n\n{what}\n\n![{title}](screens/{name}.png)\n")
