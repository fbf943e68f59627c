#!/usr/bin/env python3
"""Writes the two DACTE report projects, DACTE_Retrato.rav (A4 portrait) and
DACTE_Paisagem.rav (A4 landscape), from one description of the DACTE's
blocks. Each block is drawn at a place and width the layout gives it, so
both pages share their content and differ only in arrangement.

The projects are the files the build installs; edit this script and run it
(python3 dacte/reports/make_reports.py) rather than editing them by hand.

What the report layer offers is a page of absolutely placed items, each
drawn when its condition holds. The texts here are built on that:
optional pieces of a text ("Opt") and code tables ("Map") become variants
of one item, each with the condition under which it is the one drawn.
"""

import itertools
import math
import os
import sys
from xml.sax.saxutils import escape, quoteattr

# ---------------------------------------------------------------------------
# Conditions, in the report layer's terms: a list of alternatives, each a
# list of terms ("Name", "!Name", "Name=v", "Name!=v"); [[]] always holds,
# [] never does.

TRUE = [[]]
FALSE = []


def _parse(term):
    if "=" in term:
        name, value = term.split("=", 1)
        if name.endswith("!"):
            return name[:-1], "!=", value
        return name, "=", value
    if term.startswith("!"):
        return term[1:], "!", None
    return term, "", None


def _negate(term):
    name, op, value = _parse(term)
    return {"": "!" + name, "!": name, "=": f"{name}!={value}", "!=": f"{name}={value}"}[op]


def _consistent(terms):
    """False when the terms cannot all hold at once."""
    state = {}
    for t in terms:
        name, op, value = _parse(t)
        s = state.setdefault(name.lower(), {"set": None, "eq": None, "ne": set()})
        if op == "":
            if s["set"] is False:
                return False
            s["set"] = True
        elif op == "!":
            if s["set"] is True or s["eq"] is not None:
                return False
            s["set"] = False
        elif op == "=":
            if value == "":
                return False
            if s["set"] is False or (s["eq"] is not None and s["eq"] != value) or value in s["ne"]:
                return False
            s["eq"] = value
            s["set"] = True
        else:
            if s["eq"] == value:
                return False
            s["ne"].add(value)
    return True


def _simplify(dnf):
    out = []
    seen = set()
    for alt in dnf:
        terms = []
        for t in alt:
            if t not in terms:
                terms.append(t)
        if not _consistent(terms):
            continue
        key = frozenset(terms)
        if key in seen:
            continue
        seen.add(key)
        out.append(terms)
    # An alternative that another one's terms include adds nothing.
    return [a for a in out if not any(set(b) < set(a) for b in out)]


def And(*dnfs):
    result = TRUE
    for d in dnfs:
        result = _simplify([a + b for a in result for b in d])
    return result


def Or(*dnfs):
    return _simplify([alt for d in dnfs for alt in d])


def Not(dnf):
    result = TRUE
    for alt in dnf:
        result = And(result, [[_negate(t)] for t in alt])
    return result


def Set(*names):
    """Holds when any of the parameters is set."""
    return [[n] for n in names]


def Empty(*names):
    """Holds when every one of the parameters is empty."""
    return [["!" + n for n in names]] if names else TRUE


def Eq(name, value):
    return [[f"{name}={value}"]]


def when_text(dnf):
    if not dnf:
        return None
    if any(len(a) == 0 for a in dnf):
        return ""
    return "|".join("&".join(a) for a in dnf)


# ---------------------------------------------------------------------------
# Texts with optional pieces and code tables.


class Opt:
    """A piece of a text drawn only when its condition holds (by default:
    when the parameter is set)."""

    def __init__(self, cond, text):
        self.cond = Set(cond) if isinstance(cond, str) else cond
        self.text = text


def Map(param, table, raw=True):
    """The label of the parameter's code; any other code as it stands
    (raw), or nothing."""
    variants = [(Eq(param, code), label) for code, label in table.items()]
    if raw:
        others = And(Set(param), *[[[f"{param}!={code}"]] for code in table])
        variants.append((others, "{" + param + "}"))
    return variants


def variants_of(content):
    """(condition, text) pairs: a text, a list of pieces (texts and Opt),
    or a list of such pairs already."""
    if isinstance(content, str):
        return [(TRUE, content)]
    if content and isinstance(content[0], tuple):
        return content
    opts = [p for p in content if isinstance(p, Opt)]
    out = []
    for chosen in itertools.product([True, False], repeat=len(opts)):
        cond = TRUE
        pick = dict(zip(map(id, opts), chosen))
        for o, on in zip(opts, chosen):
            cond = And(cond, o.cond if on else Not(o.cond))
        if not cond:
            continue
        text = "".join(p if isinstance(p, str) else (p.text if pick[id(p)] else "") for p in content)
        out.append((cond, text))
    return out


# ---------------------------------------------------------------------------
# The page being written.

# The report's own defaults, written once on <report>: texts leave them out.
DEFAULT_STYLE = {"font": "DejaVu Sans Condensed", "size": 7, "minSize": 4, "padding": 0.45, "valign": "middle",
                 "fit": "shrink", "align": "left"}
LABEL = {"size": 4.6, "valign": "top", "padding": 0.45, "fit": "shrink", "minSize": 3.5}
VALUE = {"size": 7, "valign": "middle", "padding": 0.45, "fit": "shrink"}
LABEL_H = 2.2   # the label band at the top of a cell
# Free text that wraps (observations, addresses, names of goods) is never
# made smaller than this; what does not fit then ends in "…".
WRAP_MIN = 6
TITLE_H = 3.2   # the band that names a block
GRAY = "#e6e6e6"


def num(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


class Page:
    """The items of one report page, as lines of the project file."""

    def __init__(self, orientation):
        self.orientation = orientation
        self.lines = []
        self.depth = 2

    def _emit(self, tag, attrs, content=None, when=TRUE):
        w = when_text(when)
        if w is None:
            return
        parts = [tag]
        for k, v in attrs.items():
            if v is None:
                continue
            parts.append(f"{k}={quoteattr(num(v) if isinstance(v, float) else str(v))}")
        if w:
            parts.append(f"when={quoteattr(w)}")
        pad = "  " * self.depth
        if content is None:
            self.lines.append(f"{pad}<{' '.join(parts)}/>")
        else:
            self.lines.append(f"{pad}<{' '.join(parts)}>{escape(content)}</{tag}>")

    def comment(self, text):
        self.lines.append(f"{'  ' * self.depth}<!-- {text} -->")

    def box(self, x, y, w, h, line=0.2, fill=None, when=TRUE):
        self._emit("box", {"x": float(x), "y": float(y), "w": float(w), "h": float(h),
                           "line": float(line), "fill": fill}, when=when)

    def line(self, x1, y1, x2, y2, line=0.2, color=None, when=TRUE):
        self._emit("line", {"x1": float(x1), "y1": float(y1), "x2": float(x2), "y2": float(y2),
                            "line": float(line), "lineColor": color}, when=when)

    def text(self, x, y, w, h, content, when=TRUE, **style):
        for cond, txt in variants_of(content):
            attrs = {"x": float(x), "y": float(y), "w": float(w), "h": float(h)}
            for k, v in style.items():
                if DEFAULT_STYLE.get(k) == v:
                    continue
                attrs[k] = float(v) if isinstance(v, (int, float)) and not isinstance(v, bool) else v
            self._emit("text", attrs, txt, when=And(when, cond))

    def image(self, x, y, w, h, param, when=TRUE):
        self._emit("image", {"x": float(x), "y": float(y), "w": float(w), "h": float(h), "param": param},
                   when=when)

    def barcode(self, x, y, w, h, param, when=TRUE):
        self._emit("barcode", {"x": float(x), "y": float(y), "w": float(w), "h": float(h), "param": param,
                               "set": "C"}, when=when)

    # --- building blocks -------------------------------------------------

    def label(self, x, y, w, text, h=LABEL_H, when=TRUE, **style):
        st = dict(LABEL)
        st.update(style)
        self.text(x, y, w, h, text, when=when, **st)

    def value(self, x, y, w, h, content, when=TRUE, **style):
        st = dict(VALUE)
        st.update(style)
        self.text(x, y, w, h, content, when=when, **st)

    def cell(self, x, y, w, h, label, content, when=TRUE, **style):
        """A framed cell: its name in small letters at the top, the value
        below."""
        self.box(x, y, w, h, when=when)
        self.label(x, y, w, label, when=when)
        if content is not None:
            self.value(x, y + LABEL_H - 0.3, w, h - LABEL_H + 0.3, content, when=when, **style)

    def cells(self, x, y, w, h, specs, when=TRUE, **style):
        """A row of cells; specs: (label, content, share of the width[,
        style]). Shares are scaled to fill the width."""
        total = sum(s[2] for s in specs)
        cx = x
        for i, s in enumerate(specs):
            cw = w * s[2] / total if i < len(specs) - 1 else x + w - cx
            st = dict(style)
            if len(s) > 3:
                st.update(s[3])
            self.cell(cx, y, cw, h, s[0], s[1], when=when, **st)
            cx += cw

    def title(self, x, y, w, text, when=TRUE):
        self.box(x, y, w, TITLE_H, fill=GRAY, when=when)
        self.text(x, y, w, TITLE_H, text, when=when, size=5.4, bold=1, align="center", valign="middle",
                  padding=0.3, minSize=3.5)

    def pairs(self, x, y, w, h, specs, when=TRUE, vsize=6.5):
        """One line of label: value pairs without frames; specs: (label,
        content, share[, style])."""
        total = sum(s[2] for s in specs)
        cx = x
        for s in specs:
            cw = w * s[2] / total
            lw = label_width(s[0]) if s[0] else 0
            if s[0]:
                self.label(cx, y, lw, s[0], h=h, when=when, valign="middle")
            st = {"size": vsize}
            if len(s) > 3:
                st.update(s[3])
            self.value(cx + lw, y, cw - lw, h, s[1], when=when, padding=0.35, **st)
            cx += cw

    def dashed(self, x1, x2, y, dash=1.5, gap=1.0):
        x = x1
        while x < x2:
            self.line(x, y, min(x + dash, x2), y, line=0.15)
            x += dash + gap

    def group(self, when):
        """Items drawn only when the condition holds: a context in which the
        items are written inside one <group> that carries it once."""
        page = self

        w = when_text(when)
        assert w is not None, "a group that is never drawn"

        class _Group:
            def __enter__(self):
                page.lines.append("  " * page.depth + (f"<group when={quoteattr(w)}>" if w else "<group>"))
                page.depth += 1

            def __exit__(self, *exc):
                page.depth -= 1
                page.lines.append("  " * page.depth + "</group>")
                return False

        return _Group()


# ---------------------------------------------------------------------------
# Code tables of the document's values.

MODAL = {"01": "RODOVIÁRIO", "02": "AÉREO", "03": "AQUAVIÁRIO", "04": "FERROVIÁRIO", "05": "DUTOVIÁRIO"}
TP_CTE = {"0": "NORMAL", "1": "COMPLEMENTO DE VALORES", "2": "ANULAÇÃO DE VALORES", "3": "SUBSTITUTO"}
TP_SERV = {"0": "NORMAL", "1": "SUBCONTRATAÇÃO", "2": "REDESPACHO", "3": "REDESPACHO INTERMEDIÁRIO"}
FOR_PAG = {"0": "PAGO", "1": "A PAGAR", "2": "OUTROS"}
TP_AMB = {"1": "PRODUÇÃO", "2": "HOMOLOGAÇÃO"}
TP_EMIS = {"1": "NORMAL", "5": "CONTINGÊNCIA FS-DA", "7": "CONTINGÊNCIA SVC-RS", "8": "CONTINGÊNCIA SVC-SP"}
TOMA = {"0": "REMETENTE", "1": "EXPEDIDOR", "2": "RECEBEDOR", "3": "DESTINATÁRIO"}
UNIT = {"00": "M3", "01": "KG", "02": "TON", "03": "UNIDADE", "04": "LITROS", "05": "MMBTU"}
RESP_SEG = {"0": "REMETENTE", "1": "EXPEDIDOR", "2": "RECEBEDOR", "3": "DESTINATÁRIO",
            "4": "EMITENTE DO CT-E", "5": "TOMADOR DE SERVIÇO"}
TP_DOC_OUTROS = {"00": "DECLARAÇÃO", "10": "DUTOVIÁRIO", "99": "OUTROS"}
LOTA = {"0": "NÃO", "1": "SIM"}
LOTA_TITLE = {"0": "CARGA FRACIONADA", "1": "LOTAÇÃO"}
TP_VEIC = {"0": "TRAÇÃO", "1": "REBOQUE"}
TP_PROP = {"P": "PRÓPRIO", "T": "TERCEIRO", "0": "TAC AGREGADO", "1": "TAC INDEPENDENTE", "2": "OUTROS"}
TP_ROD = {"00": "NÃO APLICÁVEL", "01": "TRUCK", "02": "TOCO", "03": "CAVALO MECÂNICO", "04": "VAN",
          "05": "UTILITÁRIO", "06": "OUTROS"}
TP_CAR = {"00": "NÃO APLICÁVEL", "01": "ABERTA", "02": "FECHADA/BAÚ", "03": "GRANELEIRA",
          "04": "PORTA CONTAINER", "05": "SIDER"}
RESP_PG = {"0": "EMITENTE", "1": "REMETENTE", "2": "EXPEDIDOR", "3": "RECEBEDOR", "4": "DESTINATÁRIO",
           "5": "TOMADOR"}
TP_TRAF = {"0": "PRÓPRIO", "1": "MÚTUO", "2": "RODOFERROVIÁRIO", "3": "RODOVIÁRIO"}
DIREC = {"N": "NORTE", "L": "LESTE", "S": "SUL", "O": "OESTE"}
TP_NAV = {"0": "INTERIOR", "1": "CABOTAGEM"}
RETIRA = {"0": "SIM", "1": "NÃO"}
TP_PER_COM = {"1": "NA DATA", "2": "ATÉ A DATA", "3": "A PARTIR DA DATA"}
TP_HOR_COM = {"1": "NO HORÁRIO", "2": "ATÉ O HORÁRIO", "3": "A PARTIR DO HORÁRIO"}

# Parameter names that only one group sets: they tell which groups the
# document holds.
ROAD_VALUES = ["RNTRC_Rodo", "DPrev_Rodo", "Lota_Rodo", "Serie_Rodo_CTRB", "NCTRB_Rodo_CTRB", "NOcc_Rodo_Occ",
               "NroRE_Rodo_valePed", "Placa", "RENAVAM", "TpVeic"]
VEHICLE = ["Placa", "RENAVAM", "Tara", "CapKG", "CapM3", "TpVeic", "TpRod", "TpCar"]
AIR_VALUES = ["NMinu", "NOCA", "XLAgEmi", "CIATA", "Trecho", "CL", "CTar"]
WATER_VALUES = ["VPrest", "VAFRMM", "NBooking", "NCtrl", "XNavio", "NViag", "PrtEmb", "PrtDest", "Irin"]
RAIL_VALUES = ["TpTraf", "Fluxo", "IdTrem", "Serie_DCL", "NDCL_DCL", "NVag", "XLgr", "XMun"]
SUBSTITUTE_RAILWAY = ["XLgr", "Nro", "XCpl", "XBairro", "CMun", "XMun"]
COMPLEMENT = ["Chave"]
ANNULMENT = ["DEmi"]
SUBSTITUTION = ["RefCte_RefNF", "RefNFe_RefNF", "CNPJ_RefNF", "Nro_RefNF", "RefCTE"]


# ---------------------------------------------------------------------------
# Blocks. Each draws at x, y with width w and returns its height.


# The receipt's two rows: its declaration and the cells to fill.
RECEIPT_ROWS = (3.4, 8.0)


def receipt(p, x, y, w, cut_above=False):
    """The delivery receipt the addressee signs, cut off along the dashes."""
    h1, h2 = RECEIPT_ROWS
    if cut_above:
        p.dashed(x, x + w, y - 1.6)
    p.comment("Comprovante de entrega")
    p.box(x, y, w, h1 + h2)
    p.text(x, y, w, h1, "DECLARO QUE RECEBI OS VOLUMES DESTE CONHECIMENTO EM PERFEITO ESTADO PELO QUE DOU "
           "POR CUMPRIDO O PRESENTE CONTRATO DE TRANSPORTE", size=5, align="center", minSize=3.5)
    p.cells(x, y + h1, w, h2, [
        ("NOME", "", 26), ("RG", "", 14), ("ASSINATURA / CARIMBO", "", 26),
        ("CHEGADA - DATA/HORA", "", 17),
        ("CT-E", ["Nº ", "{NCT}", Opt("Serie", " - SÉRIE {Serie}")], 17, {"bold": 1, "size": 7}),
    ])
    if not cut_above:
        p.dashed(x, x + w, y + h1 + h2 + 1.6)
    return h1 + h2 + 3.2


def issuer(p, x, y, w, h):
    """The issuer: the host's letterhead texts when it gave them (else the
    document's own issuer), the logo, and the CNPJ and IE of the document."""
    p.comment("Emitente")
    p.box(x, y, w, h)
    logo_w = min(26.0, w * 0.3)
    p.image(x + 1, y + 1, logo_w - 1, h - 2, "pFoto", when=Set("pFoto"))
    for cond, tx in ((Set("pFoto"), x + logo_w + 0.5), (Empty("pFoto"), x + 1)):
        tw = x + w - tx - 0.8
        ly = y + max(0.8, (h - 23.4) / 2)
        host = Set("Nome")
        doc = Empty("Nome")
        p.value(tx, ly, tw, 7.2, "{Nome}", when=And(cond, host), bold=1, size=9, fit="wrap", valign="middle",
                minSize=WRAP_MIN)
        p.value(tx, ly, tw, 7.2, "{XNome_Emi}", when=And(cond, doc), bold=1, size=9, fit="wrap",
                valign="middle", minSize=WRAP_MIN)
        ly += 7.4
        lh = 3.1
        # The host's texts. UF is the host's own only while no previous
        # document's issuer, road vehicle or substitute railway took that
        # name, CEP while no substitute railway did: else the document's
        # issuer gives them.
        own_uf = Empty(*SUBSTITUTE_RAILWAY, *VEHICLE, "CInt", "TpDoc_DocAnt", "Chave_DocAnt")
        own = Empty(*SUBSTITUTE_RAILWAY)
        p.value(tx, ly, tw, lh, "{End}", when=And(cond, host), size=6.5)
        p.value(tx, ly + lh, tw, lh, ["{Bairro}", Opt(And(Set("Bairro"), Set("Mun")), " - "), "{Mun}",
                                      Opt(And(own_uf, Set("UF")), " - {UF}"),
                                      Opt(And(Not(own_uf), Set("UF_Emi")), " - {UF_Emi}")],
                when=And(cond, host), size=6.5)
        p.value(tx, ly + 2 * lh, tw, lh, [Opt(And(own, Set("CEP")), "CEP {CEP|cep}"),
                                          Opt(And(Not(own), Set("CEP_Emi")), "CEP {CEP_Emi|cep}"),
                                          Opt(And(Set("Telefone"), Or(And(own, Set("CEP")),
                                                                      And(Not(own), Set("CEP_Emi")))), "  "),
                                          Opt("Telefone", "FONE {Telefone|fone}")],
                when=And(cond, host), size=6.5)
        # The document's issuer when the host gave no letterhead.
        p.value(tx, ly, tw, lh, ["{XLgr_Emi}", Opt("Nro_Emi", ", {Nro_Emi}"), Opt("XCpl_Emi", " {XCpl_Emi}")],
                when=And(cond, doc), size=6.5)
        p.value(tx, ly + lh, tw, lh, ["{XBairro_Emi}", Opt(And(Set("XBairro_Emi"), Set("XMun_Emi")), " - "),
                                      "{XMun_Emi}", Opt("UF_Emi", " - {UF_Emi}")],
                when=And(cond, doc), size=6.5)
        p.value(tx, ly + 2 * lh, tw, lh, [Opt("CEP_Emi", "CEP {CEP_Emi|cep}"),
                                          Opt(And(Set("CEP_Emi"), Set("Fone_Emi")), "  "),
                                          Opt("Fone_Emi", "FONE {Fone_Emi|fone}")],
                when=And(cond, doc), size=6.5)
        ly += 3 * lh + 0.3
        p.value(tx, ly, tw, lh, "CNPJ: {CNPJ_Emi|cnpj}", size=6.5, bold=1, when=cond)
        p.value(tx, ly + lh, tw, lh, "INSC. ESTADUAL: {IE_Emi}", size=6.5, bold=1, when=cond)


def dacte_title(p, x, y, w, h):
    p.comment("DACTE e modal")
    mw = min(34.0, w * 0.34)
    p.box(x, y, w - mw, h)
    p.text(x, y + 0.3, w - mw, h * 0.55, "DACTE", size=13, bold=1, align="center", valign="middle")
    p.text(x, y + h * 0.5, w - mw, h * 0.5, "Documento Auxiliar do Conhecimento\nde Transporte Eletrônico",
           size=6, align="center", fit="wrap", valign="middle")
    p.cell(x + w - mw, y, mw, h, "MODAL", Map("Modal", MODAL), bold=1, size=9, align="center")


def ident_row(p, x, y, w, h):
    p.comment("Modelo, série, número, emissão")
    p.cells(x, y, w, h, [
        ("MODELO", "{Mod_}", 11, {"align": "center"}),
        ("SÉRIE", "{Serie}", 9, {"align": "center"}),
        ("NÚMERO", "{NCT}", 17, {"align": "center", "bold": 1}),
        ("FL", "1/1", 7, {"align": "center"}),
        ("DATA E HORA DE EMISSÃO", "{DhEmi|datetime}", 30, {"align": "center"}),
        ("INSC. SUFRAMA DO DESTINATÁRIO", "{ISUF_Dest}", 26, {"align": "center"}),
    ])


# The access key's Code 128 in set C: start, 22 pairs of digits, check
# symbol and stop.
KEY_MODULES = 11 + 22 * 11 + 11 + 13
# White a reader needs on each side of the bars, in modules (Code 128 asks
# for 10); kept with room to spare so no scan at any resolution meets the
# box's lines.
QUIET_MODULES = 12
# A pixel of a page scanned or drawn at 150 dpi, in mm: bars that start on
# this grid with a module of whole pixels fall on whole pixels at 150, 300
# and 600 dpi, where a reader gets them sharp.
PIXEL_150 = 25.4 / 150


def key_width(module):
    """The width a key block needs for bars of this module with their
    quiet zones and the box's lines."""
    return (KEY_MODULES + 2 * QUIET_MODULES) * module + 0.4


def key_block(p, x, y, w, h, module, snap=False):
    """The access key: its bars (Code 128, set C) and its digits in groups
    of four. module: the width of one module of the bars, in mm; snap: the
    bars start on the 150 dpi pixel grid."""
    p.comment("Controle do fisco: código de barras e chave de acesso")
    p.box(x, y, w, h)
    p.label(x, y, w, "CONTROLE DO FISCO")
    bw = KEY_MODULES * module
    bx = x + (w - bw) / 2
    if snap:
        bx = round(bx / PIXEL_150) * PIXEL_150
    # The box's line is drawn on its edge: half of it lies inside.
    quiet = QUIET_MODULES * module + 0.1
    assert bx - x >= quiet and x + w - (bx + bw) >= quiet, "no quiet zone for the bars"
    bar_h = h - LABEL_H - 8.6
    p.barcode(bx, y + LABEL_H + 0.3, bw, bar_h, "Barcode")
    ky = y + LABEL_H + bar_h + 0.8
    p.label(x, ky, w, "CHAVE DE ACESSO", align="center")
    p.value(x, ky + LABEL_H - 0.4, w, 4.0, "{Barcode|key}", bold=1, size=8, align="center")


def consult(p, x, y, w, h):
    p.box(x, y, w, h)
    p.text(x, y, w, h, "Consulta de autenticidade no portal nacional do CT-e, no site da Sefaz Autorizadora,\n"
           "ou em http://www.cte.fazenda.gov.br", size=5.8, align="center", fit="wrap", valign="middle")


def kinds(p, x, y, w, h):
    """Type of CT-e and service, taker, payment, environment, issue form.
    Every value of each shows whole: one that a cell's width cannot hold on
    one line at the floor of free text goes on two, so a row is at least two
    such lines and the label high (h / 3 >= 7.8 mm where the cells are
    narrow)."""
    p.comment("Tipo do CT-e e do serviço, tomador, pagamento, ambiente, emissão")
    taker = Map("Tomador03", TOMA) + [(And(Set("TOM_SERV"), Empty("Tomador03")), "OUTROS")]
    rows = [
        [("TIPO DO CT-E", Map("TpCTe", TP_CTE), 1), ("TIPO DO SERVIÇO", Map("TpServ", TP_SERV), 1)],
        [("TOMADOR DO SERVIÇO", taker, 1), ("FORMA DE PAGAMENTO", Map("ForPag", FOR_PAG), 1)],
        [("AMBIENTE", Map("TpAmb", TP_AMB), 1), ("FORMA DE EMISSÃO", Map("TpEmis", TP_EMIS), 1)],
    ]
    rh = h / len(rows)
    for i, r in enumerate(rows):
        p.cells(x, y + i * rh, w, rh, r, bold=1, size=6.5, fit="wrap", minSize=WRAP_MIN)


def nature(p, x, y, w, h):
    p.comment("CFOP, natureza, início e término da prestação")
    p.cell(x, y, w, h, "CFOP - NATUREZA DA PRESTAÇÃO",
           ["{CFOP}", Opt(And(Set("CFOP"), Set("natOp")), " - "), "{natOp}"])
    place = lambda m, u: ["{" + m + "}", Opt(And(Set(m), Set(u)), " - "), "{" + u + "}"]
    p.cells(x, y + h, w, h, [("INÍCIO DA PRESTAÇÃO", place("XMunIni", "UFIni"), 1),
                             ("TÉRMINO DA PRESTAÇÃO", place("XMunFim", "UFFim"), 1)])
    return 2 * h


def address(sfx):
    return ["{XLgr_" + sfx + "}", Opt("Nro_" + sfx, ", {Nro_" + sfx + "}"),
            Opt("XCpl_" + sfx, " {XCpl_" + sfx + "}"), Opt("XBairro_" + sfx, " - {XBairro_" + sfx + "}")]


def town(sfx):
    return ["{XMun_" + sfx + "}", Opt(And(Set("XMun_" + sfx), Set("UF_" + sfx)), " - "), "{UF_" + sfx + "}"]


def label_width(text):
    """About the width a label takes at its size, in millimetres."""
    return len(text) * 0.98 + 1.2


def party(p, x, y, w, h, title, sfx):
    """One party of the transport: name; address over two lines; town and
    CEP; CNPJ or CPF and IE; country and telephone."""
    p.box(x, y, w, h)
    unit = (h - 0.6) / 6
    lw = 16.5 if w >= 90 else 14.0
    ry = y + 0.3
    vw = w - lw - 0.4
    ie = "INSCR. ESTADUAL" if w >= 90 else "IE"
    p.label(x + 0.3, ry, lw, title, h=unit, valign="middle", bold=1, size=5)
    p.value(x + lw, ry, vw, unit, "{XNome_" + sfx + "}", bold=1, size=6.8, padding=0.3)
    p.label(x + 0.3, ry + unit, lw, "ENDEREÇO", h=unit, valign="middle")
    p.value(x + lw, ry + unit, vw, 2 * unit, address(sfx), size=6.2, padding=0.3, fit="wrap", minSize=WRAP_MIN)
    sub = [("MUNICÍPIO", town(sfx), "CEP", "{CEP_" + sfx + "|cep}", 0.68),
           ("CNPJ/CPF", "{CPF_CNPJ_" + sfx + "|cnpjcpf}", ie, "{IE_" + sfx + "}", 0.5),
           ("PAÍS", "{XPais_" + sfx + "}", "FONE", "{Fone_" + sfx + "|fone}", 0.5)]
    for i, (l1, v1, l2, v2, share) in enumerate(sub):
        yy = ry + (i + 3) * unit
        left = vw * share
        p.label(x + 0.3, yy, lw, l1, h=unit, valign="middle")
        p.value(x + lw, yy, left, unit, v1, size=6.3, padding=0.3)
        l2w = label_width(l2)
        p.label(x + lw + left, yy, l2w, l2, h=unit, valign="middle")
        p.value(x + lw + left + l2w, yy, vw - left - l2w, unit, v2, size=6.3, padding=0.3)


def parties(p, x, y, w, ph, columns):
    """Sender, addressee, dispatcher and receiver, in columns side by side."""
    p.comment("Remetente, destinatário, expedidor, recebedor")
    order = [("REMETENTE", "Rem"), ("DESTINATÁRIO", "Dest"), ("EXPEDIDOR", "Exped"), ("RECEBEDOR", "Receb")]
    cw = w / columns
    for i, (title, sfx) in enumerate(order):
        party(p, x + (i % columns) * cw, y + (i // columns) * ph, cw, ph, title, sfx)
    return ph * (len(order) // columns)


TAKERS = [("0", "Rem"), ("1", "Exped"), ("2", "Receb"), ("3", "Dest")]


def taker(p, x, y, w, h):
    """The taker: the party that toma03 names, or the toma4 taker's own
    data."""
    p.comment("Tomador do serviço")
    p.box(x, y, w, h)
    rh = (h - 0.6) / 3
    lw = 25.0
    ry = y + 0.3
    left = (w - lw) * 0.52
    rx = x + lw + left
    rest = x + w - rx
    conds = [And(Eq("Tomador03", code), Empty("TOM_SERV")) for code, _ in TAKERS] + [Set("TOM_SERV")]
    with p.group(Not(Or(*conds))):
        # No taker the page can name: the box with its captions alone.
        p.label(x + 0.3, ry, lw, "TOMADOR DO SERVIÇO", h=rh, valign="middle", bold=1, size=5)
        p.label(x + 0.3, ry + rh, lw, "ENDEREÇO", h=rh, valign="middle")
        for i, pair in enumerate([("MUNICÍPIO", 3, "CEP", 1.4), ("CNPJ/CPF", 2.4, "IE", 1.8),
                                  ("PAÍS", 2.4, "FONE", 1.8)]):
            p.pairs(rx, ry + i * rh, rest, rh, [(pair[0], "", pair[1]), (pair[2], "", pair[3])])
    for cond, (code, sfx) in zip(conds, TAKERS + [(None, "TOM")]):
        with p.group(cond):
            p.label(x + 0.3, ry, lw, "TOMADOR DO SERVIÇO", h=rh, valign="middle", bold=1, size=5)
            p.value(x + lw, ry, left, rh, "{XNome_" + sfx + "}", bold=1, size=6.8, padding=0.3)
            p.label(x + 0.3, ry + rh, lw, "ENDEREÇO", h=rh, valign="middle")
            p.value(x + lw, ry + rh, left, 2 * rh, address(sfx), size=6.2, padding=0.3, fit="wrap", minSize=WRAP_MIN)
            p.pairs(rx, ry, rest, rh, [("MUNICÍPIO", town(sfx), 3), ("CEP", "{CEP_" + sfx + "|cep}", 1.4)],
                    vsize=6.3)
            p.pairs(rx, ry + rh, rest, rh, [("CNPJ/CPF", "{CPF_CNPJ_" + sfx + "|cnpjcpf}", 2.4),
                                            ("IE", "{IE_" + sfx + "}", 1.8)], vsize=6.3)
            p.pairs(rx, ry + 2 * rh, rest, rh, [("PAÍS", "{XPais_" + sfx + "}", 2.4),
                                                ("FONE", "{Fone_" + sfx + "|fone}", 1.8)], vsize=6.3)
    return h


def cargo(p, x, y, w, rh, qcols=6):
    """Cargo: predominant product, other features, value; up to six
    quantities; the insurance record."""
    p.comment("Carga, quantidades e seguro")
    p.cells(x, y, w, rh, [("PRODUTO PREDOMINANTE", "{ProPred}", 40),
                          ("OUTRAS CARACTERÍSTICAS DA CARGA", "{XOutCat}", 36),
                          ("CONTÊINER", "{NCont}", 12),
                          ("VALOR TOTAL DA MERCADORIA", "{VMerc|money}", 22, {"align": "right", "bold": 1})])
    qy = y + rh
    rows = (6 + qcols - 1) // qcols
    qw = w / qcols
    for i in range(6):
        cx = x + (i % qcols) * qw
        cy = qy + (i // qcols) * rh
        unit = Map(f"CUnid{i}", UNIT)
        content = []
        for cond, u in unit + [(Empty(f"CUnid{i}"), "")]:
            content.append((cond, "{QCarga%d|number} %s" % (i, u)))
        p.box(cx, cy, qw, rh)
        p.label(cx, cy, qw, ["QTD. / UNID. ", Opt(f"TpMed{i}", "- {TpMed%d|upper}" % i)])
        p.value(cx, cy + LABEL_H - 0.3, qw, rh - LABEL_H + 0.3, content, size=6.8, align="right",
                when=Set(f"QCarga{i}"))
    sy = qy + rows * rh
    p.cells(x, sy, w, rh, [("NOME DA SEGURADORA", "{XSeg}", 40),
                           ("RESPONSÁVEL PELO SEGURO", Map("RespSeg", RESP_SEG), 25),
                           ("NÚMERO DA APÓLICE", "{NApol}", 22),
                           ("NÚMERO DA AVERBAÇÃO", "{NAver}", 22)])
    return rh * (rows + 2)


def components(p, x, y, w, h, cols=3):
    """Up to thirteen components of the service value, and the totals."""
    p.comment("Componentes do valor da prestação do serviço")
    p.title(x, y, w, "COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO")
    y += TITLE_H
    gh = h - TITLE_H
    tw = min(48.0, w * 0.26)
    gw = w - tw
    p.box(x, y, gw, gh)
    rows = (13 + cols - 1) // cols
    hh = 2.6
    rh = (gh - hh - 0.4) / rows
    cw = gw / cols
    for c in range(cols):
        cx = x + c * cw
        if c:
            p.line(cx, y, cx, y + gh)
        p.label(cx, y + 0.2, cw * 0.65, "NOME", h=hh)
        p.label(cx + cw * 0.65, y + 0.2, cw * 0.35 - 0.5, "VALOR", h=hh, align="right")
        for r in range(rows):
            i = c * rows + r
            if i >= 13:
                continue
            ry = y + hh + 0.2 + r * rh
            p.value(cx, ry, cw * 0.65, rh, "{COMP_NOM_SERV%d}" % i, size=6.3, padding=0.3)
            p.value(cx + cw * 0.62, ry, cw * 0.38 - 0.5, rh, "{COMP_VAL_SERV%d|money}" % i, size=6.3,
                    padding=0.3, align="right", when=Set(f"COMP_NOM_SERV{i}", f"COMP_VAL_SERV{i}"))
    p.cell(x + gw, y, tw, gh / 2, "VALOR TOTAL DO SERVIÇO", "{VTPrest|money}", bold=1, size=8.5,
           align="right")
    p.cell(x + gw, y + gh / 2, tw, gh / 2, "VALOR A RECEBER", "{VRec|money}", bold=1, size=8.5, align="right")
    return TITLE_H + gh


ICMS_GROUPS = [
    ("CST00", "{CST_CST00} - TRIBUTAÇÃO NORMAL DO ICMS", ["VBC", "PICMS", "VICMS"]),
    ("CST20", "{CST_CST20} - TRIBUTAÇÃO COM BC REDUZIDA DO ICMS", ["VBC", "PICMS", "VICMS", "PRedBC"]),
    ("CST45", "{CST_CST45} - ICMS ISENÇÃO, NÃO TRIBUTADO OU DIFERIDO", []),
    ("CST80", "{CST_CST80} - RESPONSABILIDADE DO RECOLHIMENTO DO ICMS ATRIBUÍDA AO TOMADOR OU 3º POR ST",
     ["VBC", "PICMS", "VICMS", "VCred"]),
    ("CST81", "{CST_CST81} - ICMS DEVIDO A OUTRA UF", ["VBC", "PICMS", "VICMS", "PRedBC"]),
    ("CST90", "{CST_CST90} - ICMS OUTROS", ["VBC", "PICMS", "VICMS", "PRedBC", "VCred"]),
]


def taxes(p, x, y, w, rh):
    """ICMS: the first of the six groups that the document holds."""
    p.comment("Informações relativas ao imposto")
    p.title(x, y, w, "INFORMAÇÕES RELATIVAS AO IMPOSTO")
    y += TITLE_H
    specs = [("SITUAÇÃO TRIBUTÁRIA", None, 62), ("BASE DE CÁLCULO", "VBC", 22), ("ALÍQ. ICMS", "PICMS", 14),
             ("VALOR DO ICMS", "VICMS", 22), ("% RED. BC", "PRedBC", 14), ("VALOR DO CRÉDITO", "VCred", 22)]
    p.cells(x, y, w, rh, [(s[0], None, s[2]) for s in specs])
    total = sum(s[2] for s in specs)
    earlier = TRUE
    for group, situation, fields in ICMS_GROUPS:
        cond = And(Set("CST_" + group), earlier)
        earlier = And(earlier, Empty("CST_" + group))
        cx = x
        for label, field, share in specs:
            cw = w * share / total
            if field is None:
                p.value(cx, y + LABEL_H - 0.3, cw, rh - LABEL_H + 0.3, situation, size=6, when=cond)
            elif field in fields:
                mask = "money" if field.startswith("V") else "number"
                p.value(cx, y + LABEL_H - 0.3, cw, rh - LABEL_H + 0.3, "{%s_%s|%s}" % (field, group, mask),
                        size=6.8, align="right", when=cond)
            cx += cw
    return TITLE_H + rh


def documents(p, x, y, w, h, cols=2):
    """The sender's documents: the first paper invoice, the first electronic
    one and up to eight others, one after the other in two columns."""
    p.comment("Documentos originários")
    p.title(x, y, w, "DOCUMENTOS ORIGINÁRIOS")
    y += TITLE_H
    gh = h - TITLE_H
    p.box(x, y, w, gh)
    slots = 10
    rows = (slots + cols - 1) // cols
    hh = 2.5
    rh = (gh - hh - 0.3) / rows
    cw = w / cols
    heads = [("TIPO DOC.", 0.17), ("CNPJ/CPF EMITENTE", 0.24), ("SÉRIE / NÚMERO DO DOCUMENTO", 0.41),
             ("VALOR", 0.18)]
    for c in range(cols):
        cx = x + c * cw
        if c:
            p.line(cx, y, cx, y + gh)
        sx = cx
        for label, s in heads:
            p.label(sx, y + 0.1, cw * s, label, h=hh, align="right" if label == "VALOR" else "left")
            sx += cw * s

    def entry(k, cond, contents):
        """contents: one text per column; None joins a column to the one
        before it."""
        ex, ey = x + (k // rows) * cw, y + hh + 0.2 + (k % rows) * rh
        with p.group(cond):
            sx = ex
            spans = []
            for content, (label, s) in zip(contents, heads):
                if content is None:
                    spans[-1][1] += cw * s
                else:
                    spans.append([content, cw * s, label == "VALOR"])
            for content, sw, right in spans:
                p.value(sx, ey, sw, rh, content, size=6, padding=0.3, align="right" if right else "left")
                sx += sw

    nf, nfe = Set("NDoc_Rem"), Set("Chave_Rem")
    emitter = "{CPF_CNPJ_Rem|cnpjcpf}"
    entry(0, nf, ["NF", emitter, ["{Serie_Rem}", Opt(And(Set("Serie_Rem"), Set("NDoc_Rem")), " / "), "{NDoc_Rem}",
                                  Opt(And(Set("PIN_Rem"), Empty("Chave_Rem")), " - PIN {PIN_Rem}")],
                  "{VNF_Rem|money}"])
    for k, cond in ((0, Not(nf)), (1, nf)):
        # The key carries the issuer's CNPJ: it takes the emitter's column too.
        entry(k, And(nfe, cond), ["NF-E", "{Chave_Rem|key}", None, None])
    for i in range(8):
        present = Set(f"TpDoc_Rem{i}", f"NDoc_Rem{i}")
        doc = [Opt(f"DescOutros_Rem{i}", "{DescOutros_Rem%d} - " % i), "{NDoc_Rem%d}" % i]
        kind = Map(f"TpDoc_Rem{i}", TP_DOC_OUTROS)
        for has_nf, has_nfe in itertools.product([0, 1], repeat=2):
            cond = And(present, nf if has_nf else Not(nf), nfe if has_nfe else Not(nfe))
            k = i + has_nf + has_nfe
            if k < slots:
                entry(k, cond, [kind, emitter, doc, "{VDocFisc_Rem%d|money}" % i])
    return h


def places(p, x, y, w, h):
    """Where the sender's goods are picked up and where they are delivered:
    name and document on one line, address and town on the next."""
    p.comment("Local de retirada e local de entrega")
    half = w / 2
    ret = (["{XNome_Rem_LocRet}", Opt("CNPJ_Rem_LocRet", " - CNPJ {CNPJ_Rem_LocRet|cnpj}"),
            Opt("CPF_Rem_LocRet", " - CPF {CPF_Rem_LocRet|cpf}")], address("Rem_LocRet"), town("Rem_LocRet"))
    ent = (["{XNome_Dest_LocEnt}", Opt("CNPJ_Dest", " - CNPJ {CNPJ_Dest|cnpj}"),
            Opt("CPF_Dest", " - CPF {CPF_Dest|cpf}")], address("Dest_LocEnt"), town("Dest_LocEnt"))
    p.cell(x, y, half, h, "LOCAL DE RETIRADA", None)
    p.cell(x + half, y, w - half, h, "LOCAL DE ENTREGA", None)
    lh = (h - LABEL_H) / 2
    for sx, (head, street, place) in ((x, ret), (x + half, ent)):
        p.value(sx, y + LABEL_H - 0.2, half, lh, head, size=6, padding=0.3)
        p.value(sx, y + LABEL_H - 0.2 + lh, half * 0.55, lh, street, size=6, padding=0.3)
        p.value(sx + half * 0.55, y + LABEL_H - 0.2 + lh, half * 0.45, lh, place, size=6, padding=0.3)
    return h


def observations(p, x, y, w, h, fisco=0.36):
    """Observations and the fisco's information, h high with their titles."""
    p.comment("Observações e informações ao fisco")
    fw = w * fisco
    bh = h - TITLE_H
    p.title(x, y, w - fw, "OBSERVAÇÕES")
    p.title(x + w - fw, y, fw, "INFORMAÇÕES ADICIONAIS DE INTERESSE DO FISCO")
    p.box(x, y + TITLE_H, w - fw, bh)
    p.box(x + w - fw, y + TITLE_H, fw, bh)
    p.value(x, y + TITLE_H, w - fw, bh, ["{XObs}", Opt(And(Set("XObs"), Set("XTexto")), "\n"),
                                         Opt("XCampo", "{XCampo}: "), "{XTexto}"],
            fit="wrap", valign="top", size=6.5, minSize=WRAP_MIN)
    p.value(x + w - fw, y + TITLE_H, fw, bh, "{InfAdFisco}", fit="wrap", valign="top", size=6.5, minSize=WRAP_MIN)
    return h


def service_info(p, x, y, w, rh):
    """Additional features, who issued it, the calculation towns, the flow
    of the cargo, the delivery schedule and whether the receiver picks the
    goods up."""
    p.comment("Características, cálculo, fluxo, previsão de entrega, retirada")
    p.cells(x, y, w, rh, [("CARACTERÍSTICAS ADICIONAIS DO TRANSPORTE", "{XCaracAd}", 24),
                          ("CARACTERÍSTICAS ADICIONAIS DO SERVIÇO", "{XCaracSer}", 24),
                          ("FUNCIONÁRIO EMISSOR", "{XEmi}", 16),
                          ("MUNICÍPIO DE ORIGEM DO CÁLCULO", "{OrigCalc}", 18),
                          ("MUNICÍPIO DE DESTINO DO CÁLCULO", "{DestCalc}", 18)], size=6.3)
    date = ([(Set("TpPer_Sem"), "SEM DATA DEFINIDA")]
            + [(And(Eq("TpPer_Com", c), Empty("TpPer_Sem")), t + " {DProg|date}") for c, t in TP_PER_COM.items()]
            + [(And(Set("TpPer_NoPeriodo"), Empty("TpPer_Sem", "TpPer_Com")),
                "NO PERÍODO DE {DIni|date} A {DFim|date}")])
    hour = ([(Set("TpHor_Sem"), "SEM HORA DEFINIDA")]
            + [(And(Eq("TpHor_Com", c), Empty("TpHor_Sem")), t + " {HProg}") for c, t in TP_HOR_COM.items()]
            + [(And(Set("Tphor"), Empty("TpHor_Sem", "TpHor_Com")), "NO INTERVALO DE {HIni} A {HFim}")])
    p.cells(x, y + rh, w, rh, [("FLUXO - ORIGEM", "{xOrig}", 9), ("FLUXO - DESTINO", "{XDest}", 9),
                               ("ROTA", "{XRota}", 9), ("PREVISÃO DE ENTREGA - DATA", date, 20),
                               ("PREVISÃO DE ENTREGA - HORA", hour, 20), ("RECEBEDOR RETIRA", None, 33)], size=6.3)
    rx = x + w * 67 / 100
    retira = [(c, t + " - {Xdetretira}") for c, t in Map("Retira", RETIRA)]
    p.value(rx, y + rh + LABEL_H - 0.3, x + w - rx, rh - LABEL_H + 0.3,
            [(And(c, Set("Xdetretira")), t) for c, t in retira] + [(And(Empty("Xdetretira"), c), t.split(" - ")[0])
                                                                   for c, t in retira],
            size=6.3, fit="wrap", minSize=WRAP_MIN, padding=0.35)
    return 2 * rh


# --- modal boxes --------------------------------------------------------


def road(p, x, y, w, rh, when):
    p.comment("Modal rodoviário")
    name = "INFORMAÇÕES ESPECÍFICAS DO MODAL RODOVIÁRIO"
    p.title(x, y, w, [(c, name + " - " + t) for c, t in Map("Lota_Rodo", LOTA_TITLE, raw=False)]
            + [(Not(Or(*[Eq("Lota_Rodo", c) for c in LOTA_TITLE])), name)], when=when)
    y += TITLE_H
    p.cells(x, y, w, rh, [("RNTRC DA EMPRESA", "{RNTRC_Rodo}", 16), ("LOTAÇÃO", Map("Lota_Rodo", LOTA), 9),
                          ("DATA PREVISTA DE ENTREGA", "{DPrev_Rodo|date}", 17),
                          ("CTRB - SÉRIE / NÚMERO", ["{Serie_Rodo_CTRB}", Opt(And(Set("Serie_Rodo_CTRB"),
                                                                                  Set("NCTRB_Rodo_CTRB")), " / "),
                                                     "{NCTRB_Rodo_CTRB}"], 17),
                          ("", None, 41)], when=when, size=6.5)
    p.text(x + w * 59 / 100, y, w * 41 / 100, rh, "ESTE CONHECIMENTO DE TRANSPORTE ATENDE À LEGISLAÇÃO DE "
           "TRANSPORTE RODOVIÁRIO EM VIGOR", when=when, size=5.6, bold=1, align="center", fit="wrap")
    y += rh
    p.cells(x, y, w, rh, [("VEÍCULO - TIPO", Map("TpVeic", TP_VEIC), 12), ("PLACA", "{Placa}", 11),
                          ("RENAVAM", "{RENAVAM}", 13), ("CÓD. INTERNO", "{CInt}", 10),
                          ("TARA (KG)", "{Tara|number}", 9), ("CAPACIDADE (KG)", "{CapKG|number}", 10),
                          ("CAPACIDADE (M³)", "{CapM3|number}", 10), ("RODADO", Map("TpRod", TP_ROD), 12),
                          ("CARROCERIA", Map("TpCar", TP_CAR), 12)], when=when, size=6.3)
    y += rh
    # The owner's UF, CNPJ and IE, the driver's name and CPF: the vehicle's
    # own UF, the owner's name and CPF share those names and give way.
    owner = Set(*VEHICLE)
    specs = [("PROPRIEDADE DO VEÍCULO", Map("TpProp", TP_PROP), 14), ("PROPRIETÁRIO - CNPJ", "{CNPJ|cnpj}", 16),
             ("RNTRC DO PROPRIETÁRIO", "{RNTRC}", 12), ("INSCR. ESTADUAL", "{IE}", 12), ("UF", "{UF}", 5),
             ("NOME DO MOTORISTA", "{XNome}", 26), ("CPF DO MOTORISTA", "{CPF|cpf}", 15)]
    p.cells(x, y, w, rh, specs, when=And(when, owner), size=6.3)
    p.cells(x, y, w, rh, [(s[0], None, s[2]) for s in specs],
            when=And(when, Not(owner)))
    y += rh
    p.cells(x, y, w, rh, [("VALE-PEDÁGIO - Nº REGISTRO", "{NroRE_Rodo_valePed}", 16),
                          ("VALOR DO VALE-PEDÁGIO", "{VTValePed_Rodo_valePed|money}", 13),
                          ("RESP. PELO PAGAMENTO", Map("RespPg_Rodo_valePed", RESP_PG), 13),
                          ("DISPOSITIVO", "{TpDisp}", 7), ("EMPRESA FORNECEDORA", "{XEmp}", 19),
                          ("VIGÊNCIA", "{DVig|date}", 10), ("Nº DISPOSITIVO", "{NDisp}", 11),
                          ("Nº COMPROVANTE", "{NCompC}", 11)], when=when, size=6.3)
    y += rh
    occ = ["{Serie_Rodo_Occ}", Opt(And(Set("Serie_Rodo_Occ"), Set("NOcc_Rodo_Occ")), " / "), "{NOcc_Rodo_Occ}"]
    p.cells(x, y, w, rh, [("ORDEM DE COLETA - SÉRIE / NÚMERO", occ, 16),
                          ("EMISSÃO", "{DEmi_Rodo_Occ|date}", 10),
                          ("EMITENTE - CNPJ", "{CNPJ_Rodo_Occ|cnpj}", 16), ("CÓD. INTERNO", "{CInt_Rodo_Occ}", 9),
                          ("INSCR. ESTADUAL", "{IE_Rodo_Occ}", 11), ("UF", "{UF_Rodo_Occ}", 5),
                          ("FONE", "{Fone_Rodo_Occ|fone}", 12),
                          ("IDENTIFICAÇÃO DOS LACRES EM TRÂNSITO", "{NLacre}", 21)], when=when, size=6.3)
    return TITLE_H + 5 * rh


def air(p, x, y, w, rh, when):
    p.comment("Modal aéreo")
    p.title(x, y, w, "INFORMAÇÕES ESPECÍFICAS DO MODAL AÉREO", when=when)
    y += TITLE_H
    p.cells(x, y, w, rh, [("NÚMERO DA MINUTA", "{NMinu}", 1), ("NÚMERO OPERACIONAL (AWB)", "{NOCA}", 1),
                          ("DATA PREVISTA DE ENTREGA", "{DPrev|date}", 1),
                          ("AGÊNCIA EMISSORA", "{XLAgEmi}", 1.4), ("CÓDIGO IATA", "{CIATA}", 0.8)], when=when)
    y += rh
    p.cells(x, y, w, rh, [("TRECHO", "{Trecho}", 1.4), ("CLASSE", "{CL}", 0.8), ("CÓDIGO DA TARIFA", "{CTar}", 1),
                          ("VALOR DA TARIFA", "{VTar|money}", 1, {"align": "right"})], when=when)
    return TITLE_H + 2 * rh


def water(p, x, y, w, rh, when):
    p.comment("Modal aquaviário")
    p.title(x, y, w, "INFORMAÇÕES ESPECÍFICAS DO MODAL AQUAVIÁRIO", when=when)
    y += TITLE_H
    p.cells(x, y, w, rh, [("VALOR DA PRESTAÇÃO - BASE DO AFRMM", "{VPrest|money}", 1.3),
                          ("AFRMM", "{VAFRMM|money}", 0.9), ("Nº DO BOOKING", "{NBooking}", 1),
                          ("Nº DE CONTROLE", "{NCtrl}", 1), ("NAVIO", "{XNavio}", 1.5),
                          ("VIAGEM", "{NViag}", 0.8), ("DIREÇÃO", Map("Direc", DIREC), 0.8)], when=when)
    y += rh
    p.cells(x, y, w, rh, [("PORTO DE EMBARQUE", "{PrtEmb}", 1.4), ("PORTO DE TRANSBORDO", "{PrtTrans}", 1.4),
                          ("PORTO DE DESTINO", "{PrtDest}", 1.4), ("TIPO DE NAVEGAÇÃO", Map("TpNav", TP_NAV), 1),
                          ("IRIN", "{Irin}", 1), ("LACRE", "{NLacre}", 1)], when=when)
    return TITLE_H + 2 * rh


def rail(p, x, y, w, rh, when):
    p.comment("Modal ferroviário")
    p.title(x, y, w, "INFORMAÇÕES ESPECÍFICAS DO MODAL FERROVIÁRIO", when=when)
    y += TITLE_H
    # The rail freight, unless a new vehicle's freight took its name.
    p.cells(x, y, w, rh, [("TIPO DE TRÁFEGO", Map("TpTraf", TP_TRAF), 1), ("FLUXO FERROVIÁRIO", "{Fluxo}", 1),
                          ("IDENTIFICAÇÃO DO TREM", "{IdTrem}", 1),
                          ("VALOR DO FRETE", [(Empty("Chassi"), "{VFrete|money}")], 1, {"align": "right"})],
            when=when)
    y += rh
    sub = And(when, Set(*SUBSTITUTE_RAILWAY, "CInt"))
    nosub = And(when, Empty(*SUBSTITUTE_RAILWAY, "CInt"))
    specs = [("FERROVIA SUBSTITUÍDA - RAZÃO SOCIAL", "{XNome}", 30), ("CNPJ", "{CNPJ|cnpj}", 15),
             ("CÓD. INTERNO", "{CInt}", 9), ("INSCR. ESTADUAL", "{IE}", 11),
             ("ENDEREÇO", ["{XLgr}", Opt("Nro", ", {Nro}"), Opt("XCpl", " {XCpl}"), Opt("XBairro", " - {XBairro}")],
              35)]
    p.cells(x, y, w, rh, specs, when=sub, size=6.3)
    p.cells(x, y, w, rh, [(s[0], None, s[2]) for s in specs], when=nosub)
    y += rh
    # The substitute railway's town, then the first declaration of loads.
    place = ["{XMun}", Opt(And(Set("XMun"), Set("UF")), " - "), "{UF}"]
    dcl = ["{Serie_DCL}", Opt(And(Set("Serie_DCL"), Set("NDCL_DCL")), " / "), "{NDCL_DCL}"]
    declaration = [("DCL - SÉRIE / NÚMERO", dcl, 11), ("EMISSÃO", "{DEmi_DCL|date}", 8),
                   ("QTD. VAGÕES", "{QVag_DCL}", 7), ("PESO CÁLCULO (T)", "{PCalc_DCL|number}", 9),
                   ("TARIFA", "{VTar_DCL|money}", 8), ("FRETE", "{VFrete_DCL|money}", 9),
                   ("SERV. ACESSÓRIOS", "{VSAcess_DCL|money}", 9),
                   ("TOTAL DO SERVIÇO", "{VTServ_DCL|money}", 9), ("TREM", "{IdTrem_DCL}", 7)]
    p.cells(x, y, w, rh, [("MUNICÍPIO", place, 16), ("CEP", "{CEP|cep}", 8)] + declaration,
            when=And(when, Set(*SUBSTITUTE_RAILWAY)), size=6.3)
    p.cells(x, y, w, rh, [("MUNICÍPIO", None, 16), ("CEP", None, 8)] + declaration,
            when=And(when, Empty(*SUBSTITUTE_RAILWAY)), size=6.3)
    y += rh
    p.cells(x, y, w, rh, [("VAGÃO - NÚMERO", "{NVag}", 12), ("CAPACIDADE (T)", "{Cap|number}", 10),
                          ("TIPO DO VAGÃO", "{TpVag}", 9), ("PESO REAL (T)", "{PesoR|number}", 10),
                          ("PESO BASE DE CÁLCULO (T)", "{PesoBC|number}", 13), ("LACRE", "{NLacre}", 13),
                          ("CONTÊINER", "{NCont}", 13), ("PREVISÃO DE ENTREGA", "{DPrev|date}", 13)],
            when=when, size=6.3)
    return TITLE_H + 4 * rh


def pipeline(p, x, y, w, rh, when):
    p.comment("Modal dutoviário")
    p.title(x, y, w, "INFORMAÇÕES ESPECÍFICAS DO MODAL DUTOVIÁRIO", when=when)
    p.cells(x, y + TITLE_H, w, rh, [("VALOR DA TARIFA", "{VTar|money}", 1), ("", None, 3)], when=when)
    return TITLE_H + rh


def complement_block(p, x, y, w, rh, when):
    p.comment("CT-e de complemento de valores")
    p.title(x, y, w, "CT-E DE COMPLEMENTO DE VALORES", when=when)
    y += TITLE_H
    p.cells(x, y, w, rh, [("CHAVE DO CT-E COMPLEMENTADO", "{Chave|key}", 3, {"bold": 1}),
                          ("VALOR COMPLEMENTADO", "{VTPrest|money}", 1, {"align": "right", "bold": 1})], when=when)
    y += rh
    p.cells(x, y, w, rh, [("COMPONENTE DO VALOR", "{XNome}", 3), ("VALOR DO COMPONENTE", "{VComp|money}", 1,
                                                                   {"align": "right"})], when=when)
    y += rh
    p.cells(x, y, w, rh, [("ICMS - CST", "{CST}", 8), ("BASE DE CÁLCULO", "{VBC|money}", 14),
                          ("ALÍQ. ICMS", "{PICMS|number}", 9), ("VALOR DO ICMS", "{VICMS|money}", 14),
                          ("% RED. BC", "{PRedBC|number}", 9), ("VALOR DO CRÉDITO", "{VCred|money}", 14),
                          ("VALOR A RECEBER", "{VRec|money}", 14)], when=when, align="right")
    y += rh
    p.cell(x, y, w, rh, "INFORMAÇÕES ADICIONAIS DE INTERESSE DO FISCO", "{InfAdFisco}", when=when, size=6.3)
    return TITLE_H + 4 * rh


def annulment_block(p, x, y, w, rh, when):
    p.comment("CT-e de anulação de valores")
    p.title(x, y, w, "CT-E DE ANULAÇÃO DE VALORES", when=when)
    p.cells(x, y + TITLE_H, w, rh, [("CHAVE DO CT-E ANULADO", "{ChCte|key}", 3, {"bold": 1}),
                                    ("DATA DA DECLARAÇÃO DO TOMADOR", "{DEmi|date}", 1)], when=when)
    return TITLE_H + rh


def modal_boxes():
    """Each box of the modal area with the condition under which it shows:
    the modal that the document declares, when it has that modal's values;
    a complement or annulment CT-e shows its block instead, since it carries
    no modal."""
    special = Set(*COMPLEMENT, *ANNULMENT)
    plain = Not(special)
    boxes = [(road, And(plain, Eq("Modal", "01"), Set(*ROAD_VALUES, *VEHICLE))),
             (air, And(plain, Eq("Modal", "02"), Set(*AIR_VALUES))),
             (water, And(plain, Eq("Modal", "03"), Set(*WATER_VALUES))),
             (rail, And(plain, Eq("Modal", "04"), Set(*RAIL_VALUES))),
             (pipeline, And(plain, Eq("Modal", "05"), Set("VTar"))),
             (complement_block, Set(*COMPLEMENT)),
             (annulment_block, And(Set(*ANNULMENT), Empty(*COMPLEMENT)))]
    return boxes


# --- optional blocks ----------------------------------------------------


def previous_docs(p, x, y, w, rh, when):
    p.comment("Documentos de transporte anterior")
    p.title(x, y, w, "DOCUMENTOS DE TRANSPORTE ANTERIOR", when=when)
    y += TITLE_H
    # The issuer's names are shared with the vehicle owner, the driver and
    # the substitute railway: shown only when none of those took them.
    own = And(when, Empty(*VEHICLE, *SUBSTITUTE_RAILWAY, "CInt", "Chave"))
    doc = [(Set("TpDoc_DocAnt"), "TIPO {TpDoc_DocAnt} - SÉRIE {Serie_DocAnt}/{Subser_DocAnt} - Nº {NDoc_DocAnt}"
                                 " - {DEmi_DocAnt|date}"),
           (And(Empty("TpDoc_DocAnt"), Set("Chave_DocAnt")), "{Chave_DocAnt|key}")]
    p.cells(x, y, w, rh, [("EMITENTE", "{XNome}", 20), ("CNPJ/CPF", ["{CNPJ|cnpj}", Opt(Empty("CNPJ"), "{CPF|cpf}")],
                                                           14), ("DOCUMENTO", doc, 34)], when=own, size=6)
    p.cells(x, y, w, rh, [("DOCUMENTO", doc, 1)], when=And(when, Not(own)), size=6)
    return TITLE_H + rh


def dangerous(p, x, y, w, rh, when):
    p.comment("Produtos perigosos")
    p.title(x, y, w, "PRODUTOS PERIGOSOS", when=when)
    p.cells(x, y + TITLE_H, w, rh, [("Nº ONU", "{NONU}", 7),
                                    ("NOME APROPRIADO PARA EMBARQUE", "{XNomeAE}", 34, {"fit": "wrap", "minSize": WRAP_MIN}),
                                    ("CLASSE/RISCO", "{Clas}", 9), ("EMBALAGEM", "{Emb}", 13),
                                    ("QTD. TOTAL", "{QQuantLimite}", 9)], when=when, size=6)
    return TITLE_H + rh


def new_vehicles(p, x, y, w, rh, when):
    p.comment("Veículos novos")
    p.title(x, y, w, "VEÍCULOS NOVOS", when=when)
    p.cells(x, y + TITLE_H, w, rh, [("CHASSI", "{Chassi}", 20),
                                    ("COR", ["{CCor}", Opt(And(Set("CCor"), Set("XCor")), " - "), "{XCor}"], 13),
                                    ("MODELO", "{CMod}", 11),
                                    ("VALOR UNITÁRIO", "{VUnit|money}", 13, {"align": "right"}),
                                    ("FRETE UNITÁRIO", "{VFrete|money}", 13, {"align": "right"})], when=when, size=6)
    return TITLE_H + rh


def substitution(p, x, y, w, rh, when):
    p.comment("CT-e substituto e documentos referenciados")
    p.title(x, y, w, "CT-E SUBSTITUTO", when=when)
    ref = ([(Set("RefCte_RefNF"), "CT-E {RefCte_RefNF|key}")]
           + [(And(Empty("RefCte_RefNF"), Set("RefNFe_RefNF")), "NF-E {RefNFe_RefNF|key}")]
           + [(And(Empty("RefCte_RefNF", "RefNFe_RefNF"), Set("Nro_RefNF", "CNPJ_RefNF")),
               "NF MOD. {Mod_RefNF} SÉRIE {Serie_RefNF}/{Subserie_RefNF} Nº {Nro_RefNF} - {DEmi_RefNF|date} - "
               "{Valor_RefNF|money} - CNPJ {CNPJ_RefNF|cnpj}")]
           + [(And(Empty("RefCte_RefNF", "RefNFe_RefNF", "Nro_RefNF", "CNPJ_RefNF"), Set("RefCTE")),
               "CT-E {RefCTE|key}")])
    p.cells(x, y + TITLE_H, w, rh, [("CHAVE DO CT-E SUBSTITUÍDO", [(Empty("DEmi"), "{ChCte|key}")], 1),
                                    ("DOCUMENTO REFERENCIADO", ref, 1)], when=when, size=6)
    return TITLE_H + rh


def optional_blocks():
    """Previous documents, dangerous goods, new vehicles and the substituted
    CT-e, each with the condition under which the document has it."""
    return [(previous_docs, Set("TpDoc_DocAnt", "Chave_DocAnt")),
            (dangerous, Set("NONU")),
            (new_vehicles, Set("Chassi")),
            (substitution, And(Or(And(Set("ChCte"), Empty("DEmi")), Set(*SUBSTITUTION)), Empty("Chave")))]


def exactly(conds, present):
    """Holds when the conditions at the indexes in present hold and the
    others do not."""
    return And(*[c if i in present else Not(c) for i, c in enumerate(conds)])


def subsets(n):
    return [set(s) for k in range(n + 1) for s in itertools.combinations(range(n), k)]


def height_of(block, rh):
    """The height a block draws at for a row height of rh."""
    return block(Page("scratch"), 0, 0, 100, rh, TRUE)


def lower_blocks(p, x, y, w, bottom, opt_rh, modal_rh, fisco, stacked=False, min_obs=14):
    """Everything from y down to bottom, with no room left empty: the
    optional blocks the document has, packed under y (one under the other,
    or two by two with a lone last one across the width); the modal box
    that shows, standing on bottom; and the observations taking all the
    room between them."""
    oh = TITLE_H + opt_rh
    blocks = optional_blocks()
    conds = [c for _, c in blocks]
    n = len(blocks)
    # Where each block goes, by which of the others show; and the height
    # they take together, by which of them show.
    place = {}
    heights = {}
    for shown in subsets(n):
        k = len(shown)
        rows = k if stacked else (k + 1) // 2
        heights.setdefault(rows * oh, []).append(exactly(conds, shown))
        for j, i in enumerate(sorted(shown)):
            if stacked:
                spot = (x, y + j * oh, w)
            elif j % 2 == 0 and j == k - 1:
                spot = (x, y + j // 2 * oh, w)
            else:
                spot = (x + (j % 2) * w / 2, y + j // 2 * oh, w / 2)
            # Only the blocks before and whether any after shows matter.
            before = {e for e in shown if e < i}
            cond = exactly(conds[:i], before)
            if not stacked and j % 2 == 0 and i + 1 < n:
                later = Or(*conds[i + 1:])
                cond = And(cond, later if any(e > i for e in shown) else Not(later))
            key = (i, spot)
            if cond not in place.setdefault(key, []):
                place[key].append(cond)
    for (i, (bx, by, bw)), alts in place.items():
        with p.group(And(conds[i], Or(*alts))):
            blocks[i][0](p, bx, by, bw, opt_rh, TRUE)
    # The modal box that shows stands on the bottom.
    boxes = modal_boxes()
    by_height = {}
    for block, cond in boxes:
        h = height_of(block, modal_rh)
        by_height.setdefault(h, []).append(cond)
        with p.group(cond):
            block(p, x, bottom - h, w, modal_rh, TRUE)
    assert bottom - y - max(heights) - max(by_height) >= min_obs, (bottom, y)
    # The observations: one variant for each height the blocks above and
    # the box below can take together.
    for opt_h, alts in sorted(heights.items()):
        with p.group(Or(*alts)):
            for h, modal in sorted(by_height.items()):
                with p.group(Or(*modal)):
                    observations(p, x, y + opt_h, w, bottom - h - y - opt_h, fisco=fisco)
            # No modal box: one group per box that must not show, nested.
            groups = [p.group(Not(cond)) for _, cond in boxes]
            for g in groups:
                g.__enter__()
            observations(p, x, y + opt_h, w, bottom - y - opt_h, fisco=fisco)
            for g in reversed(groups):
                g.__exit__(None, None, None)


def footer(p, x, y, w, h):
    p.comment("Uso do emissor e do fisco")
    fw = w * 0.4
    p.title(x, y, w - fw, "USO EXCLUSIVO DO EMISSOR DO CT-E")
    p.title(x + w - fw, y, fw, "RESERVADO AO FISCO")
    p.box(x, y + TITLE_H, w - fw, h - TITLE_H)
    p.box(x + w - fw, y + TITLE_H, fw, h - TITLE_H)
    return h


def watermark(p, x, y, w, h):
    p.comment("Documento emitido em homologação: sem valor fiscal")
    p.text(x, y, w, h, "SEM VALOR FISCAL", when=Eq("TpAmb", "2"), size=44, bold=1, align="center",
           color="#d9d9d9", minSize=20)


# ---------------------------------------------------------------------------
# The two layouts.


def portrait():
    p = Page("portrait")
    x, w = 5.0, 200.0
    watermark(p, x, 150, w, 30)
    y = 4.0
    y += receipt(p, x, y, w)
    hy = y
    lw = 88.0
    rx, rw = x + lw, w - lw
    issuer(p, x, hy, lw, 31)
    kinds(p, x, hy + 31, lw, 21)
    dacte_title(p, rx, hy, rw, 12)
    ident_row(p, rx, hy + 12, rw, 7)
    key_block(p, rx, hy + 19, rw, 26, module=0.37)
    consult(p, rx, hy + 45, rw, 7)
    y = hy + 52
    y += nature(p, x, y, w, 6.5)
    y += parties(p, x, y, w, 19.0, 2)
    y += taker(p, x, y, w, 11.5)
    y += cargo(p, x, y, w, 6.0)
    y += components(p, x, y, w, 19)
    y += taxes(p, x, y, w, 6.3)
    y += documents(p, x, y, w, 19)
    y += places(p, x, y, w, 8.5)
    y += service_info(p, x, y, w, 6.3)
    footer_h = 9.6
    bottom = 297 - 4 - footer_h
    lower_blocks(p, x, y, w, bottom, opt_rh=5.8, modal_rh=5.7, fisco=0.3, min_obs=13.99)
    footer(p, x, bottom, w, footer_h)
    return p


def landscape():
    p = Page("landscape")
    x0, top, bottom = 5.0, 4.0, 206.0
    lw = 146.0
    rx = x0 + lw + 2.0
    rw = 297 - 5 - rx
    watermark(p, x0, 90, 287, 30)
    # Left column: the document, its parties, its cargo and documents.
    y = top
    iw = 54.0
    issuer(p, x0, y, iw, 30)
    dacte_title(p, x0 + iw, y, lw - iw, 12)
    ident_row(p, x0 + iw, y + 12, lw - iw, 8)
    consult(p, x0 + iw, y + 20, lw - iw, 10)
    # The key's module is two pixels at 150 dpi: its bars and their quiet
    # zones take a row of their own with the kinds of CT-e beside them, in
    # cells narrow enough that the longest values take two lines.
    module = 2 * PIXEL_150
    kw = math.ceil(key_width(module) * 10) / 10
    kinds(p, x0, y + 30, lw - kw, 24)
    key_block(p, x0 + lw - kw, y + 30, kw, 24, module=module, snap=True)
    y += 54
    y += nature(p, x0, y, lw, 6.2)
    y += parties(p, x0, y, lw, 24.0, 2)
    y += taker(p, x0, y, lw, 12)
    y += cargo(p, x0, y, lw, 6.0, qcols=3)
    # Both columns end on the receipt's last line: the documents take what
    # the column has left.
    receipt_y = bottom - 14.6
    last = receipt_y + sum(RECEIPT_ROWS)
    tail = 8.5 + 2 * 6.2
    assert last - y - tail >= 24, y
    y += documents(p, x0, y, lw, last - y - tail)
    y += places(p, x0, y, lw, 8.5)
    y += service_info(p, x0, y, lw, 6.2)
    assert abs(y - last) < 1e-9, y
    # Right column: the values, observations, the modal and the rest.
    y = top
    y += components(p, rx, y, rw, 26)
    y += taxes(p, rx, y, rw, 6.4)
    footer_h = 45.0
    fy = receipt_y - 3.2 - footer_h
    lower_blocks(p, rx, y, rw, fy, opt_rh=6.4, modal_rh=6.4, fisco=0.36, stacked=True, min_obs=29.99)
    footer(p, rx, fy, rw, footer_h)
    receipt(p, rx, receipt_y, rw, cut_above=True)
    return p


HEADER = """<?xml version="1.0" encoding="UTF-8"?>
<!-- DACTE, {what}: the auxiliary document of a CT-e, one A4 page.
     Written by make_reports.py from the description of the DACTE's blocks;
     edit that and run it again rather than this file. -->
<reportProject>
  <report name="Report1" orientation="{orientation}" font="DejaVu Sans Condensed" size="7" minSize="4" padding="0.45">
"""


def write(path, page, what):
    body = HEADER.format(what=what, orientation=page.orientation)
    body += "\n".join(page.lines) + "\n  </report>\n</reportProject>\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(body)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else here
    write(os.path.join(out, "DACTE_Retrato.rav"), portrait(), "retrato")
    write(os.path.join(out, "DACTE_Paisagem.rav"), landscape(), "paisagem")


if __name__ == "__main__":
    main()
