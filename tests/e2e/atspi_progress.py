"""The progress window «Успехи» as assistive technology sees it over AT-SPI: the table of
facts is a table of 7 x 7 cells whose names say each fact's tries, errors and time; the
series are a table; the totals and the picked day are labels; «Закрыть» closes it through
its action.

Run by atspi_progress.sh once the window is open over a known journal: 7 x 8 twelve times,
three of them wrong, four seconds each, the last one ending a series of 12 with 3 errors.
Exits 1 with "FAIL: ..." on the first check that fails.
"""

import sys

import pyatspi

import a11y
from a11y import Failure, find, find_all, press, wait_until


def expect(condition, message):
    if not condition:
        raise Failure(message)


def main():
    app = a11y.application()
    window = a11y.window(app, pyatspi.ROLE_DIALOG, "Успехи")
    table = find(window, pyatspi.ROLE_TABLE, "Примеры таблицы умножения")
    cells = table.queryTable()
    expect((cells.nRows, cells.nColumns) == (7, 7), f"the table has {cells.nRows} x {cells.nColumns} cells")
    fact = cells.getAccessibleAt(5, 6).name
    expect(fact == "7 × 8: 12 раз, ошибок 3, 4 секунды", f"the cell of 7 x 8 is named {fact!r}")
    untried = cells.getAccessibleAt(0, 0).name
    expect(untried == "2 × 2: ещё не решали", f"the cell of 2 x 2 is named {untried!r}")
    headers = (cells.getRowDescription(5), cells.getColumnDescription(6))
    expect(headers == ("7", "8"), f"the cell's row and column are {headers}")
    print("* the table of facts: 7 x 7 cells, «7 × 8: 12 раз, ошибок 3, 4 секунды»", flush=True)

    series = find(window, pyatspi.ROLE_TABLE, "Серии").queryTable()
    row = [series.getAccessibleAt(0, c).name for c in range(series.nColumns)]
    expect(series.nRows == 1 and row[1:] == ["12", "3", "9"], f"the series table reads {series.nRows} rows: {row}")
    labels = [label.name for label in find_all(window, pyatspi.ROLE_LABEL)]
    expect("Ответов: 12, верных: 9 (75 %)" in labels, f"no label with the totals among {labels}")
    expect(any(name.endswith(": 12 ответов, верных 75 %") for name in labels),
           f"no label with the day among {labels}")
    print("* the series as a table, the totals and the day as labels", flush=True)

    press(find(window, pyatspi.ROLE_PUSH_BUTTON, "Закрыть"))
    a11y.window_gone(app, "Успехи")
    print("* «Закрыть» pressed through its action closed the window", flush=True)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
