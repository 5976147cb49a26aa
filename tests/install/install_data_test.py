#!/usr/bin/env python3
"""`cmake --install` of the plugin component over the layout older installs left (a data folder
beside each format's library, with a user's files in each), into a temporary root with a fake HOME:
every user file ends in the one shared data folder, none lost, name clashes kept under the format's
name, the old copies gone; each installed format, loaded by the command-line host, finds the shared
folder through its link; a second install changes nothing of the user's.

  install_data_test.py --cmake CMAKE --build BUILD --host KORVANE_HOST --source DATA_SOURCE
                       --layout per-user|system [--home-root]
--home-root installs without --prefix, into the fake HOME (the build's default install root).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FAILURES = []


def check(ok, text):
    if not ok:
        FAILURES.append(text)
        print("FAILED: " + text)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace")


class Layout:
    def __init__(self, root, per_user):
        lib = "" if per_user else "lib/"
        self.shared = os.path.join(root, ".local/share/Korvane" if per_user else "share/Korvane", "Korvane.data")
        clap, vst3, vst2 = (os.path.join(root, lib + d) for d in ((".clap", ".vst3", ".vst") if per_user else
                                                                  ("clap", "vst3", "vst")))
        contents = os.path.join(vst3, "Korvane.vst3", "Contents")
        # format: (the plug-in file the host loads, the old data folder, the link)
        self.formats = {
            "CLAP": (os.path.join(clap, "Korvane.clap"), os.path.join(clap, "Korvane.data"),
                     os.path.join(clap, "Korvane.data.lnk")),
            "VST3": (os.path.join(vst3, "Korvane.vst3"), os.path.join(contents, "Resources", "Korvane.data"),
                     os.path.join(contents, "x86_64-linux", "Korvane.data.lnk")),
            "VST2": (os.path.join(vst2, "Korvane.so"), os.path.join(vst2, "Korvane.data"),
                     os.path.join(vst2, "Korvane.data.lnk")),
        }


# What a user made in each format's old folder: path below Korvane.data -> text.
def users_files(fmt):
    files = {
        "UserPresets/Korvane/Mine %s.vkp" % fmt: "preset saved in the %s" % fmt,
        "UserPresets/Korvane/Same Name.vkp": "same name, saved in the %s" % fmt,
        "UserPresets/Korvane/Deep/Folder/Kept %s.vkp" % fmt: "deep %s" % fmt,
        "PresetDatabase/Korvane_Presets.presetsdb": "database of the %s" % fmt,
        "PresetDatabase/Korvane_Presets.presetsdb-wal": "database log of the %s" % fmt,
        "Data/Korvane_Presets.tagsdb": "tags of the %s" % fmt,
        "Support/com.tavr.Korvane.midiassign.txt": "the same assignments everywhere",
    }
    if fmt == "VST3":
        files["Presets/Korvane/MIDI Programs/Bank; [one]/Prog.vkp"] = "program list of the VST3"
        files["Receipts/Soundset.receipt"] = "receipt of the VST3"
    return files


def make_old_layout(layout, source):
    for fmt, (_, old, _) in layout.formats.items():
        shutil.copytree(source, old, ignore=shutil.ignore_patterns(".gitkeep"))
        write(os.path.join(old, "Data/Fonts/Vera.ttf"), "an older font")
        for rel, text in users_files(fmt).items():
            write(os.path.join(old, rel), text)
    # A user's file already in the shared folder is never replaced.
    write(os.path.join(layout.shared, "UserPresets/Korvane/Same Name.vkp"), "same name, already shared")


def everything_below(folder):
    found = {}
    for here, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(here, name)
            found[os.path.relpath(path, folder)] = read(path) if not os.path.islink(path) else None
    return found


def install(args, root, home):
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_STATE_HOME=os.path.join(home, ".local/state"))
    env.pop("DESTDIR", None)
    command = [args.cmake, "--install", args.build, "--component", "plugin"]
    if not args.home_root:
        command += ["--prefix", root]
    run = subprocess.run(command, env=env, capture_output=True, text=True)
    check(run.returncode == 0, "install failed:\n%s%s" % (run.stdout, run.stderr))
    return run.stdout, env


def check_moved(layout, source, out):
    shared = everything_below(layout.shared)
    expected = {
        "UserPresets/Korvane/Same Name.vkp": "same name, already shared",
        "UserPresets/Korvane/Same Name (CLAP).vkp": "same name, saved in the CLAP",
        "UserPresets/Korvane/Same Name (VST3).vkp": "same name, saved in the VST3",
        "UserPresets/Korvane/Same Name (VST2).vkp": "same name, saved in the VST2",
        # The first database moves with its log; later ones keep theirs under the new name.
        "PresetDatabase/Korvane_Presets.presetsdb": "database of the CLAP",
        "PresetDatabase/Korvane_Presets.presetsdb-wal": "database log of the CLAP",
        "PresetDatabase/Korvane_Presets (VST3).presetsdb": "database of the VST3",
        "PresetDatabase/Korvane_Presets (VST3).presetsdb-wal": "database log of the VST3",
        "PresetDatabase/Korvane_Presets (VST2).presetsdb": "database of the VST2",
        "PresetDatabase/Korvane_Presets (VST2).presetsdb-wal": "database log of the VST2",
        "Data/Korvane_Presets.tagsdb": "tags of the CLAP",
        "Data/Korvane_Presets (VST3).tagsdb": "tags of the VST3",
        "Data/Korvane_Presets (VST2).tagsdb": "tags of the VST2",
        # Equal files are kept once.
        "Support/com.tavr.Korvane.midiassign.txt": "the same assignments everywhere",
        "Presets/Korvane/MIDI Programs/Bank; [one]/Prog.vkp": "program list of the VST3",
        "Receipts/Soundset.receipt": "receipt of the VST3",
    }
    for fmt in layout.formats:
        expected["UserPresets/Korvane/Mine %s.vkp" % fmt] = "preset saved in the %s" % fmt
        expected["UserPresets/Korvane/Deep/Folder/Kept %s.vkp" % fmt] = "deep %s" % fmt
    for rel, text in expected.items():
        check(shared.get(rel) == text, "shared %s holds %r, not %r" % (rel, shared.get(rel), text))
    made = [text for fmt in layout.formats for text in users_files(fmt).values()]
    kept = set(shared.values())
    check(all(text in kept for text in made), "a user's file was lost")
    check(not any("Support/com.tavr.Korvane.midiassign (" in rel for rel in shared), "equal files kept twice")
    check(read(os.path.join(layout.shared, "Data/Scripts/Korvane.txt")) == read(
        os.path.join(source, "Data/Scripts/Korvane.txt")), "the shipped script is not in the shared folder")
    check(shared.get("Data/Fonts/Vera.ttf") not in (None, "an older font"), "the shipped font was not refreshed")
    for fmt, (_, old, link) in layout.formats.items():
        check(not os.path.lexists(old), "the old %s folder %s is still there" % (fmt, old))
        check(os.path.islink(link) and os.path.realpath(link) == os.path.realpath(layout.shared),
              "%s does not link to the shared folder" % link)
    check("Same Name (VST3).vkp" in out and "moved" in out, "the install did not say what it moved:\n" + out)


def check_found(args, layout, env):
    support = os.path.join(os.path.realpath(layout.shared), "Support")
    for fmt, (plugin, _, _) in layout.formats.items():
        run = subprocess.run([args.host, plugin, "--out", os.path.join(env["HOME"], "out.wav"), "--notes",
                              "0:C4:0.8:0.05", "--seconds", "0.1", "--verbose"], env=env, capture_output=True,
                             text=True)
        log = run.stdout + run.stderr
        check(run.returncode == 0, "the host could not play the installed %s:\n%s" % (fmt, log))
        check("getMidiAssignPath(): '%s/" % support in log, "the installed %s does not use %s:\n%s" %
              (fmt, support, log))


def main():
    parser = argparse.ArgumentParser()
    for name in ("--cmake", "--build", "--host", "--source", "--layout"):
        parser.add_argument(name, required=True)
    parser.add_argument("--home-root", action="store_true")
    args = parser.parse_args()
    temp = tempfile.mkdtemp(prefix="korvane-install-")
    try:
        home = os.path.join(temp, "home")
        root = home if args.home_root else os.path.join(temp, "root")
        os.makedirs(home)
        layout = Layout(root, args.layout == "per-user")
        make_old_layout(layout, args.source)
        out, env = install(args, root, home)
        if not FAILURES:
            check_moved(layout, args.source, out)
            check_found(args, layout, env)
            before = everything_below(layout.shared)
            again, _ = install(args, root, home)
            check(everything_below(layout.shared) == before, "a second install changed the shared folder")
            check("moved" not in again, "a second install moved something:\n" + again)
    finally:
        shutil.rmtree(temp, ignore_errors=True)
    print("%d failure(s)" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
