"""What each screen says to a screen reader, control by control: the table that the
screen-reader flows (screen_reader_flows_test.py) read each screen against."""

import re

from couchwave_robot.reading import Says


def starts_with(text):
    return re.compile(re.escape(text))


# What each screen says, control by control; `t` is the text of a key, `app` the app shown.
TABLES = {
    "settings": lambda t, app: [
        Says("check box", t("settings.saveHistory"), checked=True, enabled=True),
        Says("check box", t("settings.blockPairingRequests"), checked=False),
        Says("push button", t("settings.portAndDiscovery"), str(app.port), enabled=True),
        Says("push button", t("settings.language"), t("common.system")),
        Says("push button", t("settings.clearNow"), enabled=False),
        Says("radio button", t("appearance.themeSystem"), checked=True),
        Says("radio button", t("appearance.themeLight"), checked=False),
        Says("radio button", t("appearance.themeDark"), checked=False),
    ],
    "language dialog": lambda t, app: [
        Says("radio button", t("common.system"), checked=True),
        Says("radio button", "Deutsch", checked=False),
        Says("push button", t("common.cancel"), enabled=True),
    ],
    "network dialog": lambda t, app: [
        Says("text", t("networkSettings.port"), t("networkSettings.portField"), focused=True),
        Says("text", t("networkSettings.multicastGroupLabel"), t("networkSettings.multicastGroup")),
        Says("text", t("networkSettings.scanRangeLabel"), t("networkSettings.scanRange")),
        Says("push button", t("common.details"), t("networkSettings.portHint")),
        Says("push button", t("common.details"), t("networkSettings.multicastHint")),
        Says("push button", t("common.details"), t("networkSettings.scanRangeHint")),
        Says("check box", t("networkSettings.mdnsDiscovery"), t("networkSettings.networkScanHint")),
    ],
    "remote panel": lambda t, app: [
        Says("push button", t("actions.nextTrack"), "", enabled=True),
        Says("push button", t("files.openFile"), "", enabled=True),
    ],
    "file browser": lambda t, app: [
        Says("radio button", t("files.all"), checked=True),
        Says("radio button", t("files.videos"), checked=False),
        Says("radio button", t("files.audio"), checked=False),
        Says("radio button", t("files.other"), checked=False),
        Says("push button", t("files.sort")),
        Says("push button", t("common.close")),
    ],
    "history": lambda t, app: [
        # One device in the history: its chip alone, chosen.
        Says("radio button", t("devices.deviceTypes")[6], checked=True),
        Says("list item", t("actions.nextTrack"), starts_with(t("history.resultFailed"))),
        Says("push button", t("common.select"), enabled=True),
        Says("push button", t("common.menu")),
    ],
    "history selecting": lambda t, app: [
        Says("check box", t("common.select"), checked=False),
        Says("push button", t("common.cancel"), enabled=True),
        Says("push button", t("common.delete"), enabled=False),
    ],
    "devices tab": lambda t, app: [
        Says("list item", "Beta"),
        Says("push button", t("devices.deleteDevice", device="Beta")),
        Says("push button", t("devices.moveDevice", device="Beta")),
        Says("push button", t("settings.editDeviceName")),
    ],
}


def table(reader, screen):
    return TABLES[screen](reader.text, reader.app)
