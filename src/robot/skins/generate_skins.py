#!/usr/bin/env python3
"""Writes the 33 skins (skin_01.qss .. skin_33.qss) from the theme table below.

Every skin is the same sheet in its own colours: a lightly tinted window, light gradient
buttons and headers with near-black captions, white edit boxes and lists with black text, and
the theme's accent for selections. Each colour pair is checked for contrast, so a new theme that
would make a caption or a cell hard to read fails here instead of on screen.
Run it after changing the table and commit the written files.
"""

import colorsys
import pathlib
import sys

# name, hue in degrees, saturation 0..1
THEMES = [
    ("Porcelain", 210, 0.10), ("Slate", 215, 0.25), ("Steel", 205, 0.35),
    ("Harbor", 195, 0.45), ("Teal", 180, 0.45), ("Jade", 160, 0.40),
    ("Meadow", 130, 0.35), ("Olive", 80, 0.35), ("Sky", 208, 0.65),
    ("Sand", 40, 0.45), ("Amber", 35, 0.70), ("Apricot", 25, 0.65),
    ("Coral", 10, 0.55), ("Rose", 345, 0.45), ("Orchid", 300, 0.30),
    ("Plum", 285, 0.30), ("Lavender", 260, 0.40), ("Indigo", 235, 0.45),
    ("Cobalt", 220, 0.60), ("Azure", 200, 0.75), ("Lagoon", 188, 0.60),
    ("Mint", 150, 0.45), ("Fern", 110, 0.40), ("Moss", 90, 0.30),
    ("Wheat", 48, 0.40), ("Terracotta", 15, 0.45), ("Brick", 5, 0.40),
    ("Mauve", 320, 0.25), ("Heather", 270, 0.20), ("Graphite", 220, 0.08),
    ("Stone", 30, 0.10), ("Ink", 230, 0.30), ("Pearl", 0, 0.0),
]

CAPTION = "#1b1b1b"
STATUS_RED = "#ff0000"


def colour(hue, lightness, saturation):
    r, g, b = colorsys.hls_to_rgb(hue / 360.0, lightness, min(1.0, saturation))
    return "#{:02x}{:02x}{:02x}".format(round(r * 255), round(g * 255), round(b * 255))


def luminance(hex_colour):
    def channel(c):
        c = c / 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def palette(hue, sat):
    p = {}
    # The window stays at least as light as a standard dialog, so black labels and the bold
    # red status labels keep the contrast they have there.
    lightness = 0.93
    while contrast(STATUS_RED, colour(hue, lightness, sat * 0.45)) < 3.45:
        lightness += 0.005
    p["window"] = colour(hue, lightness, sat * 0.45)
    p["window_light"] = colour(hue, min(0.99, lightness + 0.04), sat * 0.45)
    # Accent: as bright as white text on it allows.
    lightness = 0.50
    while contrast("#ffffff", colour(hue, lightness, sat)) < 4.8:
        lightness -= 0.01
    p["accent"] = colour(hue, lightness, sat)
    p["accent_hover"] = colour(hue, lightness - 0.06, sat)
    p["button_top"] = colour(hue, 0.975, sat * 0.5)
    p["button_bottom"] = colour(hue, 0.87, sat * 0.5)
    p["button_hover_top"] = colour(hue, 0.99, sat * 0.55)
    p["button_hover_bottom"] = colour(hue, 0.91, sat * 0.55)
    p["button_down_top"] = colour(hue, 0.83, sat * 0.5)
    p["button_down_bottom"] = colour(hue, 0.90, sat * 0.5)
    p["border"] = colour(hue, 0.58, sat * 0.55)
    p["border_soft"] = colour(hue, 0.76, sat * 0.4)
    p["header_top"] = colour(hue, 0.955, sat * 0.45)
    p["header_bottom"] = colour(hue, 0.885, sat * 0.45)
    p["grid"] = colour(hue, 0.88, sat * 0.3)
    p["alternate"] = colour(hue, 0.975, sat * 0.4)
    p["handle"] = colour(hue, 0.74, sat * 0.4)
    p["handle_hover"] = colour(hue, 0.64, sat * 0.45)
    return p


def check(name, p):
    pairs = [
        ("caption on window", "#000000", p["window"], 12.0),
        ("status red on window", STATUS_RED, p["window"], 3.45),
        ("caption on button", CAPTION, p["button_bottom"], 10.0),
        ("caption on pressed button", CAPTION, p["button_down_top"], 9.0),
        ("caption on header", CAPTION, p["header_bottom"], 10.0),
        ("cell on alternate row", "#000000", p["alternate"], 15.0),
        ("selected cell", "#ffffff", p["accent"], 4.5),
        ("selected menu item", "#ffffff", p["accent_hover"], 4.5),
    ]
    ok = True
    for what, fg, bg, least in pairs:
        ratio = contrast(fg, bg)
        if ratio < least:
            print(f"{name}: {what} {fg} on {bg} has contrast {ratio:.2f} < {least}",
                  file=sys.stderr)
            ok = False
    return ok


SHEET = """/* chenglan skin {number:02d}: {name} */
/* window: {window} */

QMainWindow, QDialog, #登陆窗口 {{
    background-color: {window};
}}

QPushButton {{
    color: {caption};
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {button_top}, stop:1 {button_bottom});
    border: 1px solid {border};
    border-radius: 4px;
    padding: 3px 10px;
}}
QPushButton:hover {{
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {button_hover_top}, stop:1 {button_hover_bottom});
    border-color: {accent};
}}
QPushButton:pressed {{
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {button_down_top}, stop:1 {button_down_bottom});
}}
QPushButton:focus {{
    border-color: {accent};
}}
QPushButton:disabled {{
    color: #7a7a7a;
    border-color: {border_soft};
}}

QPlainTextEdit, QTextEdit, QLineEdit {{
    color: #000000;
    background-color: #ffffff;
    border: 1px solid {border};
    border-radius: 2px;
    selection-color: #ffffff;
    selection-background-color: {accent};
}}
QPlainTextEdit:focus, QTextEdit:focus, QLineEdit:focus {{
    border-color: {accent};
}}

QAbstractItemView {{
    color: #000000;
    background-color: #ffffff;
    alternate-background-color: {alternate};
    gridline-color: {grid};
    border: 1px solid {border};
    selection-color: #ffffff;
    selection-background-color: {accent};
}}
QHeaderView::section {{
    color: {caption};
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {header_top}, stop:1 {header_bottom});
    border: none;
    border-right: 1px solid {border_soft};
    border-bottom: 1px solid {border};
    padding: 3px 6px;
}}

QMenu {{
    color: #000000;
    background-color: #ffffff;
    border: 1px solid {border};
    padding: 2px;
}}
QMenu::item {{
    padding: 4px 24px 4px 20px;
}}
QMenu::item:selected {{
    color: #ffffff;
    background-color: {accent_hover};
}}

QScrollBar:vertical {{
    background: {window_light};
    width: 12px;
    margin: 0;
}}
QScrollBar:horizontal {{
    background: {window_light};
    height: 12px;
    margin: 0;
}}
QScrollBar::handle:vertical, QScrollBar::handle:horizontal {{
    background: {handle};
    border-radius: 4px;
    margin: 2px;
}}
QScrollBar::handle:vertical {{
    min-height: 24px;
}}
QScrollBar::handle:horizontal {{
    min-width: 24px;
}}
QScrollBar::handle:hover {{
    background: {handle_hover};
}}
QScrollBar::add-line, QScrollBar::sub-line {{
    width: 0;
    height: 0;
}}
QScrollBar::add-page, QScrollBar::sub-page {{
    background: none;
}}

/* The status labels stay bold red in every skin. */
QLabel#状态标签 {{
    color: {status_red};
    font-weight: bold;
}}
"""


def main():
    if len(THEMES) != 33:
        sys.exit(f"need 33 themes, have {len(THEMES)}")
    out = pathlib.Path(__file__).resolve().parent
    ok = True
    for number, (name, hue, sat) in enumerate(THEMES, start=1):
        p = palette(hue, sat)
        ok = check(name, p) and ok
        text = SHEET.format(number=number, name=name, caption=CAPTION, status_red=STATUS_RED, **p)
        (out / f"skin_{number:02d}.qss").write_text(text, encoding="utf-8")
    if not ok:
        sys.exit(1)


if __name__ == "__main__":
    main()
