#!/usr/bin/env python3
"""Random queries asked of dbshell at a terminal and of sqlite3, compared.

Builds a few small random tables (INTEGER, DECIMAL(8) and VARCHAR(8)
columns, their cells drawn from a small pool so that joins and groups meet:
007 beside 7, -0 beside 0, text that looks like a number, empty text),
writes random queries in the shell's grammar, and for each the SQL that
gives the same rows in the same order, and compares the two answers row by
row, in order.

The SQL carries the shell's rules where they differ from SQL's:
  - a cell is kept as typed (007 stays 007); a comparison is numeric only
    when both sides are numeric (a cell of an INTEGER or DECIMAL column, or
    a number typed without quotes), else byte by byte on the text;
  - UNION keeps the left's repeats, then each row of the right not yet in
    the answer; MINUS and INTERSECT keep the left's repeats; DISTINCT, GROUP
    and the set words compare cells exactly as stored;
  - every answer has a defined order (the left's, then the right's; ORDER
    sorts stably), carried through the SQL as a hidden column `ord`;
  - AVG is exact, rounded half away from zero to two decimals.
MIN and MAX of a numeric column are compared by value (7 and 007 are one
minimum, and either is right).

Usage: query_diff.py DBSHELL [--seed N] [--cases N] [--per-run N] [-v]
Exits 0 when every answer agrees, 1 otherwise, printing each disagreement.
"""
import argparse
import decimal
import os
import pty
import random
import re
import select
import sqlite3
import sys
import tempfile

INT_POOL = ["7", "007", "-0", "0", "1", "-3", "10", "9", "12", "-12",
            "9223372036854775807", "9223372036854775808", "-9223372036854775809"]
DEC_POOL = ["7", "7.0", "-0", "0.5", "-0.5", "10", "9.25", "35.5", "-3", "1.10",
            "1.1", "-0.0", "007.50", "7.5",
            "9223372036854775808.0"]
TEXT_POOL = ["x", "y", "7", "007", "10", "9", "", "ab", "A", "-0"]
NAMES = ["k", "s", "n", "v"]
RENAMES = ["p", "q", "r", "t", "u", "w", "x", "y", "z", "a", "b", "c"]
OPS = ["=", "!=", "<>", "<", "<=", ">", ">="]
SQL_OP = {"=": "=", "!=": "<>", "<>": "<>", "<": "<", "<=": "<=", ">": ">",
          ">=": ">="}


NUMBER = re.compile(r"[+-]?[0-9]+(\.[0-9]+)?\Z")


def number(text):
    """The number `text` is (an optional sign, digits, an optional fraction;
    an integer must fit 64 bits), or None."""
    if not NUMBER.match(text):
        return None
    value = decimal.Decimal(text)
    if "." not in text and not -2**63 <= value < 2**63:
        return None
    return value


def ncmp(a, b):
    """Two numeric sides: as numbers when both are, else byte by byte."""
    x, y = number(a), number(b)
    if x is not None and y is not None:
        return (x > y) - (x < y)
    a, b = a.encode(), b.encode()
    return (a > b) - (a < b)


def order_numeric(a, b):
    """A numeric column's order: numbers first in numeric order, then text."""
    x, y = number(a), number(b)
    if x is not None and y is not None:
        return (x > y) - (x < y)
    if (x is None) != (y is None):
        return -1 if x is not None else 1
    a, b = a.encode(), b.encode()
    return (a > b) - (a < b)


class Refused(Exception):
    pass


class IntegerSum:
    """SUM and AVG: every cell an integer and the sum within 64 bits, else
    the query is refused."""

    def __init__(self):
        self.total, self.count = 0, 0

    def step(self, cell):
        v = number(cell)
        if v is None or "." in cell:
            raise Refused("not an integer")
        self.total += int(v)
        self.count += 1
        if self.checks_range and not -2**63 <= self.total < 2**63:
            raise Refused("overflow")


class ISum(IntegerSum):
    checks_range = True

    def finalize(self):
        return str(self.total)


class IAvg(IntegerSum):
    checks_range = False  # the mean is exact, whatever the sum

    def finalize(self):
        if not self.count:
            return ""
        # Hundredths, rounded half away from zero.
        h = (abs(self.total) * 200 + self.count) // (2 * self.count)
        sign = "-" if self.total < 0 and h else ""
        return "%s%d.%02d" % (sign, h // 100, h % 100)


def connect():
    db = sqlite3.connect(":memory:")
    db.create_function("ncmp", 2, ncmp, deterministic=True)
    db.create_collation("numeric", order_numeric)
    db.create_aggregate("isum", 1, ISum)
    db.create_aggregate("iavg", 1, IAvg)
    return db


class Col:
    def __init__(self, name, typ, tables, norm=False):
        # tables: the table names the column answers to
        self.name, self.typ, self.tables, self.norm = name, typ, tables, norm
        self.table = sorted(tables)[0] if tables else None

    def numeric(self):
        return self.typ in ("I", "D")


class Rel:
    """A query as the shell reads it (text), its columns and its SQL, which
    selects c0 ... c(n-1) and ord."""

    def __init__(self, text, cols, sql, shaped=False):
        self.text, self.cols, self.sql, self.shaped = text, cols, sql, shaped


def q(s):
    return "'" + s.replace("'", "''") + "'"


def renumber(cols_sql, frm, order):
    return ("SELECT %s, row_number() OVER (ORDER BY %s) AS ord FROM %s"
            % (cols_sql, order, frm))


def cols_list(n, prefix=""):
    return ", ".join("%sc%d" % (prefix, i) for i in range(n)) if n else ""


class Gen:
    def __init__(self, rng, tables):
        self.rng = rng
        self.tables = tables  # name -> list of (colname, type)
        self.alias_n = 0
        self.lets = {}  # name -> Rel

    # --- Naming columns ---------------------------------------------------
    def ref(self, cols, i):
        """The shell's name for column i, or None when none names it alone."""
        c = cols[i]
        if sum(1 for d in cols if d.name == c.name) == 1:
            return c.name
        for t in sorted(c.tables):
            if sum(1 for d in cols if d.name == c.name and t in d.tables) == 1:
                return t + "." + c.name
        return None

    def nameable(self, cols):
        return [i for i in range(len(cols)) if self.ref(cols, i)]

    # --- Conditions -------------------------------------------------------
    def operand(self, cols, prefix, want_col):
        r = self.rng
        # A MIN or MAX of a numeric column may show 7 or 007: not compared.
        idx = [i for i in self.nameable(cols) if not cols[i].norm]
        if idx and (want_col or r.random() < 0.6):
            i = r.choice(idx)
            c = cols[i]
            col = "%sc%d" % (prefix, i)
            return self.ref(cols, i), col, c.numeric()
        kind = r.random()
        if kind < 0.45:
            v = r.choice(INT_POOL + ["35.5", "-0.5", "7.00", "1.1", "-0.0", "7.5"])
            return v, q(v), True
        v = r.choice(TEXT_POOL)
        return '"%s"' % v, q(v), False

    def cmp(self, cols, prefix):
        r = self.rng
        a_txt, a_t, a_n = self.operand(cols, prefix, True)
        b_txt, b_t, b_n = self.operand(cols, prefix, False)
        if r.random() < 0.5:
            a_txt, a_t, a_n, b_txt, b_t, b_n = b_txt, b_t, b_n, a_txt, a_t, a_n
        op = r.choice(OPS)
        if a_n and b_n:
            sql = "(ncmp(%s, %s) %s 0)" % (a_t, b_t, SQL_OP[op])
        else:
            sql = "(%s %s %s)" % (a_t, SQL_OP[op], b_t)
        if r.random() < 0.3:
            text = "%s %s %s" % (a_txt, b_txt, op)
        else:
            text = "%s %s %s" % (a_txt, op, b_txt)
        return text, sql

    def cond(self, cols, prefix, depth=0):
        """cond := conj { OR conj }; conj := neg { AND neg }; neg := NOT neg
        | ( cond ) | cmp. The SQL is the same words around parenthesised
        comparisons, which SQL's NOT, AND and OR read alike."""
        r = self.rng
        texts, sqls = [], []
        for k in range(r.choice([1, 1, 1, 2, 3]) if depth < 2 else 1):
            if k:
                w = r.choice(["AND", "OR"])
                texts.append(w)
                sqls.append(w)
            nots = r.choice([0, 0, 0, 1, 2])
            texts += ["NOT"] * nots
            sqls += ["NOT"] * nots
            if depth < 2 and r.random() < 0.15:
                t, sq = self.cond(cols, prefix, depth + 1)
                texts.append("( %s )" % t)
                sqls.append("(%s)" % sq)
            else:
                t, sq = self.cmp(cols, prefix)
                texts.append(t)
                sqls.append(sq)
        return " ".join(texts), "(%s)" % " ".join(sqls)

    # --- Terms ------------------------------------------------------------
    def base(self, alias=None):
        name = self.rng.choice(sorted(self.tables) + sorted(self.lets))
        qual = alias or name
        text = name + (" AS " + alias if alias else "")
        if name in self.lets:
            # A LET's name stands for its query, its columns the name's.
            named = self.lets[name]
            cols = [Col(c.name, c.typ, {qual}, c.norm) for c in named.cols]
            return Rel(text, cols, named.sql, named.shaped)
        schema = self.tables[name]
        cols = [Col(n, t, {qual}) for n, t in schema]
        sql = "(SELECT %s, rowid AS ord FROM %s)" % (cols_list(len(cols)),
                                                      name)
        return Rel(text, cols, sql)

    def alias(self):
        self.alias_n += 1
        return "R%d" % self.alias_n

    def term(self, depth):
        r = self.rng
        if depth < 2 and r.random() < 0.3:
            inner = self.expr(depth + 1)
            if r.random() < 0.3:
                a = self.alias()
                cols = [Col(c.name, c.typ, {a}, c.norm) for c in inner.cols]
                rel = Rel("( %s ) AS %s" % (inner.text, a), cols, inner.sql,
                          inner.shaped)
            else:
                rel = Rel("( %s )" % inner.text, inner.cols, inner.sql,
                          inner.shaped)
        else:
            rel = self.base(self.alias() if r.random() < 0.25 else None)
        for _ in range(r.choice([0, 0, 1, 1, 2])):
            rel = self.suffix(rel)
        return rel

    def suffix(self, rel):
        r = self.rng
        n = len(rel.cols)
        x = r.random()
        if x < 0.35:
            text, sql = self.cond(rel.cols, "")
            return Rel("%s WHERE ( %s )" % (rel.text, text), rel.cols,
                       "(SELECT * FROM %s WHERE %s)" % (rel.sql, sql),
                       rel.shaped)
        if x < 0.5:
            idx = self.nameable(rel.cols)
            if not idx:
                return rel
            pick = r.sample(idx, r.randint(1, len(idx)))
            # A bare name keeps every column of the name.
            names, out = [], []
            for i in pick:
                nm = self.ref(rel.cols, i)
                names.append(nm)
                out.append(i)
            cols = [rel.cols[i] for i in out]
            sel = ", ".join("c%d AS c%d" % (i, j) for j, i in enumerate(out))
            return Rel("%s COLUMNS ( %s )" % (rel.text, " , ".join(names)),
                       cols, "(SELECT %s, ord FROM %s)" % (sel, rel.sql),
                       rel.shaped)
        if x < 0.6:
            allc = cols_list(n)
            return Rel("%s DISTINCT" % rel.text, rel.cols,
                       "(%s)" % renumber(allc, "%s GROUP BY %s" % (rel.sql, allc),
                                         "MIN(ord)"), rel.shaped)
        if x < 0.75:
            idx = self.nameable(rel.cols)
            if not idx:
                return rel
            keys, order = [], []
            for i in r.sample(idx, r.randint(1, min(2, len(idx)))):
                d = r.choice(["", " ASC", " DESC"])
                keys.append(self.ref(rel.cols, i) + d)
                c = rel.cols[i]
                e = "c%d COLLATE %s" % (i, "numeric" if c.numeric() else "binary")
                order.append(e + (" DESC" if d == " DESC" else ""))
            return Rel("%s ORDER ( %s )" % (rel.text, " , ".join(keys)),
                       rel.cols,
                       "(%s)" % renumber(cols_list(n), rel.sql,
                                         ", ".join(order + ["ord"])),
                       rel.shaped)
        if x < 0.8:
            new = r.sample(NAMES + RENAMES, n) if n <= len(NAMES + RENAMES) else None
            if not new:
                return rel
            cols = [Col(m, c.typ, c.tables, c.norm) for m, c in zip(new, rel.cols)]
            return Rel("%s RENAME ( %s )" % (rel.text, " , ".join(new)), cols,
                       rel.sql, rel.shaped)
        if x < 0.87:
            k = r.randint(0, 4)
            return Rel("%s FIRST ( %d )" % (rel.text, k), rel.cols,
                       # Numbered through a window, not LIMIT, so that
                       # sqlite3 computes the rows cut too, as the shell does
                       # (a SUM there that must be refused still is).
                       "(SELECT %s, ord FROM (SELECT *, row_number() OVER "
                       "(ORDER BY ord) AS rn FROM %s) WHERE rn <= %d)"
                       % (cols_list(n), rel.sql, k),
                       rel.shaped)
        if not rel.shaped:
            return self.group(rel)
        return rel

    def group(self, rel):
        r = self.rng
        idx = self.nameable(rel.cols)
        if not idx:
            return rel
        plain = []
        for i in r.sample(idx, r.randint(0, min(2, len(idx)))):
            if all(rel.cols[i].name != rel.cols[j].name for j in plain):
                plain.append(i)
        items, sel, cols, names = [], [], [], []
        for i in plain:
            items.append(self.ref(rel.cols, i))
            sel.append("c%d" % i)
            c = rel.cols[i]
            cols.append(Col(c.name, c.typ, c.tables, c.norm))
            names.append(c.name)
        for _ in range(r.randint(1, 2)):
            f = r.choice(["COUNT", "COUNT*", "SUM", "MIN", "MAX", "AVG"])
            ints = [i for i in idx if rel.cols[i].typ == "I"]
            if f in ("SUM", "AVG"):
                if not ints:
                    f = "COUNT*"
                else:
                    i = r.choice(ints)
            elif f != "COUNT*":
                i = r.choice(idx)
            name = None
            if f == "COUNT*":
                items.append("COUNT ( * )")
                name = "count"
            else:
                items.append("%s ( %s )" % (f, self.ref(rel.cols, i)))
                name = ("count" if f == "COUNT" else
                        f.lower() + "_" + rel.cols[i].name)
            if name in names:
                items[-1] += " AS g%d" % len(names)
                name = "g%d" % len(names)
            names.append(name)
            if f in ("COUNT", "COUNT*"):
                sel.append("CAST(COUNT(*) AS TEXT)")
                cols.append(Col(name, "I", set()))
            elif f == "SUM":
                sel.append("COALESCE(isum(c%d), '0')" % i)
                cols.append(Col(name, "I", set()))
            elif f == "AVG":
                sel.append("COALESCE(iavg(c%d), '')" % i)
                cols.append(Col(name, "D", set()))
            else:
                c = rel.cols[i]
                key = "c%d COLLATE %s" % (i, "numeric" if c.numeric() else "binary")
                agg = "MIN" if f == "MIN" else "MAX"
                if c.numeric():
                    # By value: which of 7 and 007 is shown is not fixed.
                    sel.append("COALESCE(%s(%s), '')" % (agg, key))
                    cols.append(Col(name, c.typ, set(), True))
                else:
                    sel.append("COALESCE(%s(%s), '')" % (agg, key))
                    cols.append(Col(name, c.typ, set()))
        out = ", ".join("%s AS c%d" % (e, j) for j, e in enumerate(sel))
        gb = (" GROUP BY " + ", ".join("c%d" % i for i in plain)) if plain else ""
        sql = ("(SELECT %s, row_number() OVER (ORDER BY MIN(ord)) AS ord FROM %s%s)"
               % (out, rel.sql, gb))
        if not plain:
            sql = "(SELECT %s, 1 AS ord FROM %s)" % (out, rel.sql)
        return Rel("%s GROUP ( %s )" % (rel.text, " , ".join(items)), cols, sql,
                   True)

    # --- Expressions ------------------------------------------------------
    def expr(self, depth=0):
        r = self.rng
        rel = self.term(depth)
        for _ in range(r.choice([0, 1, 1, 1, 2])):
            if rel.shaped:
                break
            w = r.choice(["UNION", "MINUS", "INTERSECT", "TIMES", "JOIN",
                          "JOIN", "JOINON"])
            if w in ("UNION", "MINUS", "INTERSECT"):
                rel = self.setop(rel, w)
            else:
                right = self.term(depth + 1)
                if right.shaped:
                    continue
                rel = self.join(rel, right, w)
        return rel

    def setop(self, left, w):
        names = [c.name for c in left.cols]
        cands = []
        for t, schema in self.tables.items():
            tn = [n for n, _ in schema]
            if all(tn.count(n) == 1 for n in names) and len(set(names)) == len(names):
                cands.append(t)
        if not cands:
            return left
        t = self.rng.choice(sorted(cands))
        schema = self.tables[t]
        pos = [[n for n, _ in schema].index(n) for n in names]
        text = "%s %s %s COLUMNS ( %s )" % (left.text, w, t, " , ".join(names))
        n = len(names)
        rsel = ", ".join("c%d AS c%d" % (p, j) for j, p in enumerate(pos))
        right = "(SELECT %s, rowid AS ord FROM %s)" % (rsel, t)
        eq = " AND ".join("l.c%d = r.c%d" % (j, j) for j in range(n))
        lc = cols_list(n, "l.")
        if w == "UNION":
            rc = cols_list(n)
            sql = ("(SELECT * FROM (SELECT %s, l.ord AS ord FROM %s AS l "
                   "UNION ALL SELECT %s, 1000000000 + MIN(ord) FROM %s AS r "
                   "WHERE NOT EXISTS (SELECT 1 FROM %s AS l WHERE %s) GROUP BY %s))"
                   % (lc, left.sql, rc, right, left.sql, eq, rc))
        else:
            ex = "EXISTS" if w == "INTERSECT" else "NOT EXISTS"
            sql = ("(SELECT %s, l.ord AS ord FROM %s AS l WHERE %s "
                   "(SELECT 1 FROM %s AS r WHERE %s))" % (lc, left.sql, ex, right, eq))
        sql = "(%s)" % renumber(cols_list(n), sql, "ord")
        return Rel(text, left.cols, sql)

    def join(self, left, right, w):
        nl, nr = len(left.cols), len(right.cols)
        both = [Col(c.name, c.typ, c.tables, c.norm) for c in left.cols + right.cols]
        sel = ", ".join(["l.c%d AS c%d" % (i, i) for i in range(nl)]
                        + ["r.c%d AS c%d" % (i, nl + i) for i in range(nr)])
        frm = "%s AS l, %s AS r" % (left.sql, right.sql)
        where = "1"
        cols = both
        if w == "TIMES":
            text = "%s TIMES %s" % (left.text, right.text)
        elif w == "JOINON":
            # The condition reads the pair's columns under their own names.
            ctext, csql = self.cond(both, "j.")
            text = "%s JOIN %s ON ( %s )" % (left.text, right.text, ctext)
            inner = "(SELECT %s, l.ord * 100000 + r.ord AS ord FROM %s)" % (sel, frm)
            sql = "(SELECT * FROM %s AS j WHERE %s)" % (inner, csql)
            return Rel(text, cols, "(%s)" % renumber(cols_list(nl + nr), sql, "ord"))
        else:
            text = "%s JOIN %s" % (left.text, right.text)
            lnames = [c.name for c in left.cols]
            rnames = [c.name for c in right.cols]
            conds = []
            for name in dict.fromkeys(lnames):
                if name not in rnames:
                    continue
                i, j = lnames.index(name), rnames.index(name)
                a, b = left.cols[i], right.cols[j]
                if a.numeric() and b.numeric():
                    conds.append("ncmp(l.c%d, r.c%d) = 0" % (i, j))
                else:
                    conds.append("l.c%d = r.c%d" % (i, j))
            keep = [j for j in range(nr) if rnames[j] not in lnames]
            sel = ", ".join(["l.c%d AS c%d" % (i, i) for i in range(nl)]
                            + ["r.c%d AS c%d" % (j, nl + k) for k, j in enumerate(keep)])
            cols = [Col(c.name, c.typ, set(c.tables), c.norm) for c in left.cols]
            for c in cols:
                if c.name in rnames and c is cols[lnames.index(c.name)]:
                    c.tables |= right.cols[rnames.index(c.name)].tables
            cols += [right.cols[j] for j in keep]
            if conds:
                where = " AND ".join(conds)
        sql = ("(SELECT %s, l.ord * 100000 + r.ord AS ord FROM %s WHERE %s)"
               % (sel, frm, where))
        return Rel(text, cols, "(%s)" % renumber(cols_list(len(cols)), sql, "ord"))


TYPE_WORD = {"I": "INTEGER", "D": "DECIMAL(8)", "V": "VARCHAR(8)"}


def make_tables(rng):
    tables, lines, rows = {}, [], {}
    for t in ["T1", "T2", "T3"]:
        names = rng.sample(NAMES, rng.randint(1, 3))
        schema = [(n, rng.choice("IIDVV")) for n in names]
        tables[t] = schema
        lines.append("CREATE TABLE %s ( %s ) ;" % (
            t, " , ".join("%s %s" % (n, TYPE_WORD[ty]) for n, ty in schema)))
        rows[t] = []
        for _ in range(rng.randint(0, 6)):
            cells = [rng.choice(INT_POOL if ty == "I" else DEC_POOL if ty == "D"
                                else TEXT_POOL) for _, ty in schema]
            rows[t].append(cells)
            lines.append("INSERT INTO %s VALUES FROM ( %s ) ;" % (t, " , ".join(
                c if ty == "I" else '"%s"' % c for c, (_, ty) in zip(cells, schema))))
    return tables, rows, lines


def run_shell(shell, lines):
    """The shell at a pseudo-terminal opens a file of the lines; its output."""
    shell = os.path.abspath(shell)
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "cases.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(d)
            os.execv(shell, [shell])
        os.write(fd, b"OPEN cases ;\n")
        out = b""
        sent_exit = 0
        while True:
            r, _, _ = select.select([fd], [], [], 20)
            if not r:
                break
            try:
                data = os.read(fd, 1 << 16)
            except OSError:
                break
            if not data:
                break
            out += data
            if b"opened cases.txt" in out and sent_exit < 2 and out.endswith(b"Commands: "):
                os.write(fd, b"EXIT ;\n")
                sent_exit += 1
        os.waitpid(pid, 0)
        return out.decode("utf-8", "replace").replace("\r\n", "\n")


def parse_answers(out):
    """Each QUERY's answer: a list of rows (lists of cells), or the lines it
    printed in place of one."""
    answers = []
    for seg in out.split("TokenList: QUERY")[1:]:
        lines = seg.split("\n")
        try:
            start = lines.index("Command: QUERY") + 1
        except ValueError:
            answers.append(("error", lines[:6]))
            continue
        body = [l for l in lines[start:] if not l.startswith("  hint: ")]
        if len(body) < 2 or not body[1].startswith("-"):
            answers.append(("error", body[:4]))
            continue
        header = [c.strip() for c in body[0].split("|")]
        rows = []
        for l in body[2:]:
            if l.startswith("(") and l.endswith(("row)", "rows)")):
                break
            rows.append([c.strip() for c in l.split("|")])
            if len(rows[-1]) < len(header):
                rows[-1] += [""] * (len(header) - len(rows[-1]))
        answers.append(("rows", (header, rows)))
    return answers


def normal(rows, cols):
    out = []
    for row in rows:
        out.append([str(number(v).normalize() + 0) if c.norm and number(v) is not None else v
                    for v, c in zip(row, cols)])
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("shell")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--cases", type=int, default=300)
    ap.add_argument("--per-run", type=int, default=60)
    ap.add_argument("-v", action="store_true")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    failures = done = skipped = 0
    while done < a.cases:
        tables, rows, lines = make_tables(rng)
        db = connect()
        for t, schema in tables.items():
            db.execute("CREATE TABLE %s (%s)" % (t, ", ".join(
                "c%d TEXT" % i for i in range(len(schema)))))
            for r in rows[t]:
                db.execute("INSERT INTO %s VALUES (%s)" % (t, ", ".join("?" * len(r))), r)
        gen = Gen(rng, tables)
        lets = []
        for name in ["V1", "V2"]:
            rel = gen.expr(1)
            if not rel.shaped or not any(c.norm for c in rel.cols):
                # A view of its own, which sqlite3 parses apart.
                try:
                    db.execute("CREATE TEMP VIEW %s AS SELECT * FROM %s" % (name, rel.sql))
                except sqlite3.Error:
                    continue
                gen.lets[name] = Rel(rel.text, rel.cols, "(SELECT * FROM %s)" % name,
                                     rel.shaped)
                lets.append("LET %s = %s ;" % (name, rel.text))
        rels = [gen.expr() for _ in range(min(a.per_run, a.cases - done))]
        answers = parse_answers(run_shell(a.shell, lines + lets + [
            "QUERY %s ;" % r.text for r in rels]))
        lines = lines + lets
        for i, rel in enumerate(rels):
            done += 1
            n = len(rel.cols)
            sql = "SELECT %s FROM %s ORDER BY ord" % (cols_list(n), rel.sql)
            try:
                want = [list(r) for r in db.execute(sql)]
            except sqlite3.Error as e:
                if "user-defined aggregate" in str(e):
                    # A SUM or AVG the shell must refuse.
                    got = answers[i] if i < len(answers) else ("error", [])
                    if got[0] == "error" and any(
                            "SUM of" in l or "AVG of" in l for l in got[1]):
                        continue
                    failures += 1
                    print("MISMATCH: QUERY %s ;\n  tables:\n    %s\n  want: refused\n"
                          "  got:  %s" % (rel.text, "\n    ".join(lines), got))
                    continue
                # sqlite3's parser has a fixed depth that the deepest
                # queries' SQL passes: such a case is skipped.
                if "stack overflow" not in str(e):
                    print("model error: %s\n  %s\n  %s" % (e, rel.text, sql))
                    failures += 1
                skipped += 1
                continue
            got = answers[i] if i < len(answers) else ("error", ["no answer"])
            heads = [c.name for c in rel.cols]
            ok = (got[0] == "rows" and got[1][0] == heads
                  and normal(got[1][1], rel.cols) == normal(want, rel.cols))
            if not ok:
                failures += 1
                print("MISMATCH: QUERY %s ;" % rel.text)
                print("  tables:\n    " + "\n    ".join(lines))
                print("  want: %s %s" % (heads, want))
                print("  got:  %s" % (got,))
                if a.v:
                    print("  sql: " + sql)
    print("%d cases (%d too deep for sqlite3), %d disagreements"
          % (done, skipped, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
