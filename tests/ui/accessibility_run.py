#!/usr/bin/env python3
"""The real installer as a screen reader meets it, under Wine on a display of its own.

An accessibility client of the project's own (accessibility_client.exe, a
process of its own, as a screen reader is) reads the main window's and the
dialogs' accessible objects through oleacc and presses controls through
their default actions only; a second instance records every WinEvent of the
installer. Three runs against the loopback download server and the fake
package:

1. A fresh installation: the welcome page (agreement cleared and ticked
   again, the reminder), the custom page and back, the exit prompt and "否",
   then "立即安装" by its default action, the installing page and the finished
   page; "关闭" ends it. The events: focus while tabbing, the progress bar's
   value at most about once a second up to 100%, the alerts of the reminder
   and of "安装完成", a dialog start for the prompt.
2. Over that installation: the already-installed prompt, "安装最新版本", a
   package message ("消息") and then a failing package: the failure dialog is
   read and announced.
3. A download that fails: the network dialog, "稍后再试", then the exit
   prompt's "是".

Each tree is checked against a table: the shown controls in layout order with
their names and roles, the states that matter (focused, checked,
unavailable), hidden controls present but invisible, every shown control
named and found again by hit testing its centre. The prefix (--prefix) is the
test's own, with a session and a display of its own.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from installer_host import (DIALOG_TITLE, TITLE, InstallerSandbox, check, find_window, main_window,  # noqa: E402
                            parse_arguments, report, wait_exit, wait_until, windows_path, xdotool)

# oleacc's roles and states.
CLIENT, DIALOG, GROUPING, GRAPHIC, STATICTEXT, TEXT, BUTTON, CHECKBOX, LINK, PROGRESS = (
    0x0A, 0x12, 0x14, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x1E, 0x30)
UNAVAILABLE, FOCUSED, CHECKED, INVISIBLE, FOCUSABLE = 0x1, 0x4, 0x10, 0x8000, 0x100000
EVENT_ALERT, EVENT_DIALOGSTART = 0x0002, 0x0010
EVENT_SHOW, EVENT_REORDER, EVENT_FOCUS, EVENT_NAMECHANGE, EVENT_VALUECHANGE = 0x8002, 0x8004, 0x8005, 0x800C, 0x800E

# The shown children of each screen in layout order: (name, role, states
# that must be set, states that must be clear). A name ending in "*" is a
# prefix.
WELCOME = [("最小化", BUTTON, FOCUSABLE, 0), ("关闭", BUTTON, FOCUSABLE, 0), ("拓芮电子书转换器", GRAPHIC, 0, 0),
           ("立即安装", BUTTON, FOCUSABLE | FOCUSED, 0), ("已同意", CHECKBOX, CHECKED, 0),
           ("《用户许可协议》", LINK, FOCUSABLE, CHECKED), ("自定义安装", BUTTON, FOCUSABLE, UNAVAILABLE)]
WELCOME_DISAGREED = [("最小化", BUTTON, 0, 0), ("关闭", BUTTON, 0, 0), ("拓芮电子书转换器", GRAPHIC, 0, 0),
                     ("立即安装", BUTTON, FOCUSED, 0), ("请阅读后勾选同意", STATICTEXT, 0, 0),
                     ("已同意", CHECKBOX, 0, CHECKED), ("《用户许可协议》", LINK, 0, 0),
                     ("自定义安装", BUTTON, UNAVAILABLE, FOCUSABLE)]
CUSTOM = [("返回", BUTTON, FOCUSABLE, 0), ("最小化", BUTTON, 0, 0), ("关闭", BUTTON, 0, 0),
          ("拓芮电子书转换器", GRAPHIC, 0, 0), ("安装路径：", STATICTEXT, 0, 0), ("安装路径", TEXT, FOCUSABLE, 0),
          ("浏览", BUTTON, 0, 0), ("其他选项：", STATICTEXT, 0, 0), ("创建桌面快捷方式", CHECKBOX, CHECKED, 0),
          ("添加到快速启动栏", CHECKBOX, CHECKED, 0), ("立即安装", BUTTON, FOCUSED, 0)]
INSTALLING = [("正在安装中:*", STATICTEXT, 0, 0), ("安装进度", PROGRESS, 0, 0)]
FINISHED = [("最小化", BUTTON, 0, 0), ("关闭", BUTTON, 0, 0), ("完成", GRAPHIC, 0, 0), ("安装完成", STATICTEXT, 0, 0),
            ("立即体验", BUTTON, FOCUSED, 0)]
EXIT_PROMPT = ("温馨提示", [("温馨提示", STATICTEXT, 0, 0), ("关闭", BUTTON, 0, 0), ("您确定要退出安装吗？", STATICTEXT, 0, 0),
                        ("是", BUTTON, 0, FOCUSED), ("否", BUTTON, FOCUSED, 0)])
INSTALLED_PROMPT = ("温馨提示", [("温馨提示", STATICTEXT, 0, 0), ("关闭", BUTTON, 0, 0),
                             ("检测到计算机中已存在此软件，是否为您更新为最新版本？", STATICTEXT, 0, 0),
                             ("打开软件", BUTTON, 0, 0), ("安装最新版本", BUTTON, FOCUSED, 0)])
PACKAGE_MESSAGE = ("消息", [("消息", STATICTEXT, 0, 0), ("关闭", BUTTON, FOCUSED, 0), ("请先关闭浏览器", STATICTEXT, 0, 0)])
PACKAGE_FAILED = ("温馨提示", [("温馨提示", STATICTEXT, 0, 0), ("关闭", BUTTON, FOCUSED, 0), ("演示安装失败", STATICTEXT, 0, 0)])
NETWORK = ("温馨提示", [("温馨提示", STATICTEXT, 0, 0), ("关闭", BUTTON, 0, 0),
                    ("当前网络环境较差，请在网络通畅时进行重试", STATICTEXT, 0, 0), ("稍后再试", BUTTON, 0, 0),
                    ("重新安装", BUTTON, FOCUSED, 0)])


def hexed(text):
    return "hex:" + text.encode("utf-8").hex()


class Client:
    """accessibility_client.exe in its own Wine process."""

    def __init__(self, sandbox, exe):
        self.sandbox = sandbox
        self.exe = windows_path(exe)

    def run(self, *args):
        out = self.sandbox.wine(self.exe, *args)
        return out.stdout

    def tree(self, title):
        lines = [line.split("\t") for line in self.run("tree", hexed(title)).splitlines()]
        tree = {"client": None, "children": [], "hits": {}, "nav": {}, "focus": None, "first": None}
        for fields in lines:
            if fields[0] == "client" and len(fields) == 5:
                tree["client"] = (fields[1], int(fields[2]), int(fields[3], 16), int(fields[4]))
            elif fields[0] == "child" and len(fields) == 12:
                tree["children"].append({
                    "id": int(fields[1]), "kind": fields[2], "role": int(fields[3]), "state": int(fields[4], 16),
                    "name": fields[5], "value": fields[6], "action": fields[7],
                    "rect": tuple(int(v) for v in fields[8:12])})
            elif fields[0] == "hit":
                tree["hits"][int(fields[1])] = int(fields[2])
            elif fields[0] == "nav" and len(fields) == 6:
                tree["nav"][int(fields[1])] = tuple(int(v) for v in fields[2:6])
            elif fields[0] == "first":
                tree["first"] = int(fields[1])
            elif fields[0] == "focus":
                tree["focus"] = int(fields[1])
        return tree

    def press(self, title, name):
        return self.run("do", hexed(title), hexed(name)).strip() == "done"


def shown(tree):
    return [c for c in tree["children"] if not c["state"] & INVISIBLE]


def check_screen(tree, expected, what, client_name=None, client_role=CLIENT):
    if not check(tree["client"] is not None, what + ": the accessible object is reached from another process"):
        return
    name, role, _, count = tree["client"]
    check(role == client_role, what + ": the client's role is %#x (got %#x)" % (client_role, role))
    if client_name:
        check(name == client_name, what + ": the client is named %s (got %r)" % (client_name, name))
    check(count == len(tree["children"]) and count > 0, what + ": every child is enumerated")
    visible = shown(tree)
    got = [(c["name"], c["role"]) for c in visible]
    want = [(n, r) for n, r, _, _ in expected]
    matches = len(got) == len(want) and all(
        g[1] == w[1] and (g[0] == w[0] or (w[0].endswith("*") and g[0].startswith(w[0][:-1])))
        for g, w in zip(got, want))
    check(matches, what + ": the shown controls in order, named and with their roles\n      want %s\n      got  %s"
          % (want, got))
    if matches:
        for child, (n, _, must, mustnot) in zip(visible, expected):
            check(child["state"] & must == must and not child["state"] & mustnot,
                  what + ": %s has states %#x (must %#x, must not %#x)" % (n, child["state"], must, mustnot))
    check(all(c["name"] for c in visible), what + ": every shown control has a name")
    check(all(tree["hits"].get(c["id"]) == c["id"] for c in visible),
          what + ": hit testing each shown control's centre finds it (%s)" % tree["hits"])
    check(all(c["rect"][2] > 0 and c["rect"][3] > 0 for c in visible), what + ": every shown control has a place")
    focused = [c["id"] for c in visible if c["state"] & FOCUSED]
    if focused:
        check(tree["focus"] == focused[0], what + ": the focus is reported on the focused control")
    check(all(c["action"] for c in visible if c["role"] in (BUTTON, CHECKBOX, LINK)),
          what + ": every button, check box and link has a default action")
    ids = [c["id"] for c in visible]
    check(tree["first"] == ids[0], what + ": the first child is the first shown control")
    order = all(tree["nav"][i][0] == (ids[n + 1] if n + 1 < len(ids) else 0) and
                tree["nav"][i][1] == (ids[n - 1] if n > 0 else 0)
                for n, i in enumerate(ids) if i in tree["nav"])
    check(order, what + ": next and previous go through the shown controls in order (%s)" % tree["nav"])


def child_named(tree, name):
    return next((c for c in tree["children"] if c["name"] == name), None)


def read_dialog(client, screen, what):
    name, expected = screen
    dialog = find_window(DIALOG_TITLE, 30)
    if not check(dialog is not None, what + ": the dialog appears"):
        return None
    time.sleep(1.0)
    check_screen(client.tree(DIALOG_TITLE), expected, what, name, DIALOG)
    return dialog


def close_dialog(client, dialog, name, what):
    check(client.press(DIALOG_TITLE, name), what + ": %s by its default action" % name)
    check(wait_until(lambda: find_window(DIALOG_TITLE, 0) is None, 60), what + ": the dialog goes")


def start(sandbox, env=None):
    return sandbox.start(sandbox.download_url, env=dict(os.environ, **(env or {})))


def fresh_installation(sandbox, client, shots):
    what = "a fresh installation"
    process = start(sandbox)
    try:
        main = main_window(process, what + ": the main window appears")
        if main is None:
            return
        time.sleep(1.5)
        welcome = client.tree(TITLE)
        check_screen(welcome, WELCOME, "welcome page")
        agreement, install = child_named(welcome, "已同意"), child_named(welcome, "立即安装")
        check(welcome["nav"].get(agreement["id"], (0, 0, 0, 0))[2] == install["id"] and
              welcome["nav"].get(install["id"], (0, 0, 0, 0))[2] == child_named(welcome, "拓芮电子书转换器")["id"],
              "welcome page: up from 已同意 is 立即安装, up from there the logo")
        hidden = welcome
        for name in ("返回", "安装路径", "浏览", "安装进度", "立即体验", "请阅读后勾选同意"):
            child = child_named(hidden, name)
            check(child is not None and child["state"] & INVISIBLE,
                  "welcome page: %s of a page not shown is there but invisible" % name)

        # A few real key presses for the event recorder: focus moves.
        xdotool("windowfocus", main.window)
        xdotool("key", "Tab")
        time.sleep(0.3)
        xdotool("key", "Tab")
        time.sleep(0.3)
        xdotool("key", "shift+Tab")
        time.sleep(0.5)

        check(client.press(TITLE, "已同意"), "welcome page: 已同意 cleared by its default action")
        check(client.press(TITLE, "立即安装"), "welcome page: 立即安装 without the agreement")
        time.sleep(1.0)
        check_screen(client.tree(TITLE), WELCOME_DISAGREED, "welcome page, agreement cleared")
        check(client.press(TITLE, "已同意"), "welcome page: 已同意 ticked again")

        check(client.press(TITLE, "自定义安装"), "自定义安装 by its default action")
        time.sleep(1.0)
        custom = client.tree(TITLE)
        check_screen(custom, CUSTOM, "custom page")
        edit = child_named(custom, "安装路径")
        check(edit is not None and edit["kind"] == "object" and edit["value"].endswith("TovrelRezuvOvozuzave"),
              "custom page: the folder box is the edit's own object, its value the folder (%r)" % edit)
        check(client.press(TITLE, "返回"), "返回 by its default action")
        time.sleep(1.0)
        check(child_named(client.tree(TITLE), "立即安装")["state"] & FOCUSED, "back on the welcome page, 立即安装 has the focus")

        check(client.press(TITLE, "关闭"), "关闭 by its default action")
        dialog = read_dialog(client, EXIT_PROMPT, "exit prompt")
        if dialog:
            close_dialog(client, dialog, "否", "exit prompt")
        check(process.poll() is None, "exit prompt: 否 keeps the installer running")

        check(client.press(TITLE, "立即安装"), "立即安装 by its default action")
        time.sleep(1.5)
        installing = client.tree(TITLE)
        check_screen(installing, INSTALLING, "installing page")
        main.shot(os.path.join(shots, "installing.png"))
        recorded = wait_until(lambda: sandbox.record(), 120, step=0.5)
        check(recorded is not None, what + ": the installation runs to its end and is recorded (%r)" % recorded)
        time.sleep(1.5)
        finished = client.tree(TITLE)
        check_screen(finished, FINISHED, "finished page")
        check(child_named(finished, "安装进度")["value"] == "100%", "finished page: the bar's value is 100%")
        check(client.press(TITLE, "关闭"), "finished page: 关闭 by its default action")
        check(wait_exit(process, 30) and process.returncode == 0,
              what + ": the installer ends with 0 (got %s)" % process.returncode)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def failing_package(sandbox, client, fake_package):
    what = "over that installation, a failing package"
    script = os.path.join(sandbox.scratch, "package.script")
    with open(script, "w", encoding="utf-8") as f:
        f.write("line Encode=UTF8\nline Message=请先关闭浏览器\nline Progress=0.3\nsleep 8000\n"
                "line Error=演示安装失败\nline State=Fail\nexit 1\n")
    process = start(sandbox, env={"TOVREL_FAKE_PACKAGE_SCRIPT": windows_path(script)})
    try:
        dialog = read_dialog(client, INSTALLED_PROMPT, "already-installed prompt")
        if not dialog:
            return
        close_dialog(client, dialog, "安装最新版本", "already-installed prompt")
        dialog = read_dialog(client, PACKAGE_MESSAGE, "package message")
        if dialog:
            close_dialog(client, dialog, "关闭", "package message")
        dialog = read_dialog(client, PACKAGE_FAILED, "installation failure dialog")
        if dialog:
            close_dialog(client, dialog, "关闭", "installation failure dialog")
        time.sleep(1.0)
        check_screen(client.tree(TITLE), WELCOME, "welcome page after the failure")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def failing_download(sandbox, client):
    process = start(sandbox)
    try:
        if main_window(process, "a failing download: the main window appears") is None:
            return
        time.sleep(1.5)
        check(client.press(TITLE, "立即安装"), "a failing download: 立即安装 by its default action")
        dialog = read_dialog(client, NETWORK, "download failure dialog")
        if dialog:
            close_dialog(client, dialog, "稍后再试", "download failure dialog")
        time.sleep(1.0)
        check(client.press(TITLE, "关闭"), "a failing download: 关闭")
        dialog = find_window(DIALOG_TITLE, 20)
        if dialog:
            time.sleep(1.0)
            close_dialog(client, dialog, "是", "exit prompt")
        check(wait_exit(process, 30) and process.returncode == 0, "the exit prompt's 是 ends the installer with 0")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def read_events(path):
    events = []
    if not os.path.exists(path):
        return events
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "event" and len(fields) == 8:
                events.append({"time": int(fields[1]), "event": int(fields[2], 16), "title": fields[3],
                               "object": int(fields[4]), "child": int(fields[5]), "name": fields[6],
                               "value": fields[7]})
    return events


def check_events(events):
    # Out-of-context events can reach the hook out of order; their own
    # times are the installer's.
    main = sorted((e for e in events if e["title"] == TITLE), key=lambda e: e["time"])
    if not check(main, "WinEvents of the installer reach a hook in another process (%d events)" % len(events)):
        return
    focus = [e["name"] for e in main if e["event"] == EVENT_FOCUS]
    check("已同意" in focus and "《用户许可协议》" in focus, "focus events name the controls Tab reaches (%s)" % focus)
    # The first run's, up to its finished page. The held-back 100% is raised
    # as the page changes, often in the alert's own millisecond, and may reach
    # the hook after it: events of that millisecond still count.
    finished = next((i for i, e in enumerate(main) if e["event"] == EVENT_ALERT and e["name"] == "安装完成"), len(main))
    until = main[finished]["time"] if finished < len(main) else float("inf")
    values = [e for e in main if e["time"] <= until and e["event"] == EVENT_VALUECHANGE and e["name"] == "安装进度"]
    check(len(values) >= 2 and values[-1]["value"] == "100%",
          "the progress bar's value changes are announced, up to 100%% (%s)" % [v["value"] for v in values])
    # The last may come sooner: a change held back is raised as the page
    # that shows the bar goes, so the final value is never lost.
    gaps = [b["time"] - a["time"] for a, b in zip(values, values[1:])]
    check(all(g >= 900 for g in gaps[:-1]), "at most one value change of the bar a second (gaps %s ms)" % gaps)
    names = [e for e in main[:finished] if e["event"] == EVENT_NAMECHANGE and e["name"].startswith("正在安装中")]
    name_gaps = [b["time"] - a["time"] for a, b in zip(names, names[1:])]
    check(names and all(g >= 900 for g in name_gaps[:-1]),
          "the progress text's changes at most once a second (%d, gaps %s ms)" % (len(names), name_gaps))
    alerts = [e["name"] for e in events if e["event"] == EVENT_ALERT]
    for text in ("请阅读后勾选同意", "安装完成", "您确定要退出安装吗？", "请先关闭浏览器", "演示安装失败",
                 "当前网络环境较差，请在网络通畅时进行重试"):
        check(text in alerts, "an alert announces %s" % text)
    starts = [e for e in events if e["event"] == EVENT_DIALOGSTART and e["title"] == DIALOG_TITLE]
    check(len(starts) >= 6, "every dialog raises a dialog start (%d)" % len(starts))
    check(any(e["event"] in (EVENT_SHOW, EVENT_REORDER) for e in main), "page changes show their controls")


def main():
    args = parse_arguments("--client", "--shots")
    os.makedirs(args.shots, exist_ok=True)
    with InstallerSandbox(args.source, args.prefix, args.exe, "accessibility", own_display=True) as sandbox:
        client_copy = os.path.join(sandbox.scratch, "accessibility_client.exe")
        shutil.copy(args.client, client_copy)
        client = Client(sandbox, client_copy)
        default_unix = sandbox.default_folder()[1]
        events_file = os.path.join(sandbox.scratch, "events.txt")
        stop_file = os.path.join(sandbox.scratch, "events.stop")
        recorder = subprocess.Popen(sandbox.run + [windows_path(client_copy), "events", hexed(windows_path(events_file)),
                                                   hexed(windows_path(stop_file))],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: os.path.exists(events_file) and "ready" in open(events_file).read(), 30)
            # Slow enough for several seconds of progress.
            sandbox.configure(file=os.path.abspath(args.fake_package), rate=150000)
            fresh_installation(sandbox, client, args.shots)
            sandbox.configure(file=os.path.abspath(args.fake_package))
            failing_package(sandbox, client, args.fake_package)
            sandbox.clear_record()
            sandbox.configure(file=os.path.abspath(args.fake_package), status=404)
            failing_download(sandbox, client)
        finally:
            open(stop_file, "w").close()
            if not wait_exit(recorder, 15):
                recorder.kill()
                recorder.wait()
            shutil.copy(events_file, os.path.join(args.shots, "events.txt")) if os.path.exists(events_file) else None
            shutil.rmtree(default_unix, ignore_errors=True)
        check_events(read_events(events_file))
    return report()


if __name__ == "__main__":
    sys.exit(main())
