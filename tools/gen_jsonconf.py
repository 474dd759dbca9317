#!/usr/bin/env python3
"""Builds the static game-data document resources/jsonconf and merges its English texts (plus the texts of the
runtime core) into the localisation tables resources/localization/LAN_<edition>_EN.json, LAN_KH_... and
LAN_NAME_... of the three editions.

Deterministic and standard library only: running it twice gives the same bytes. Keys that this script does not
own are left alone in the localisation files, so texts that screens add by hand survive a regeneration.

    tools/gen_jsonconf.py            write the document and merge the texts
    tools/gen_jsonconf.py --check    exit 1 when the committed files differ from what the script makes

The world it describes
----------------------
Three sects (hero rows htype 1, ids 1, 2, 3 = role 1 Warrior, 2 Mage, 3 Hunter) and three companions (htype 2,
ids 11, 12, 13 with roles 1, 2, 3). 100 stages (pass ids 1001..1100, ten regions of ten), player levels 1..100.

Prop id ranges (table `prop`, ptype = item type):
    100001..100003  currencies and essence: 100001 diamonds (1), 100002 silver (1), 100003 strengthen essence (8)
    100004          supply crate, opens into items (14)
    100005..100008  pore hammers iron/copper/silver/gold (2); pore k (2..4) takes 100005 + (k - 1)
    100009..100011  keys of the three treasure boxes (3)
    100012          boss ticket (4)
    100013          gem bag (5)
    100300          base pill (10); 100301..100304 companion star pills, weakest first (11)
    100600          skill book (15)
    100700          feather (20); 100701..100705 hero tokens of grade 1..5 (21)
    100801..100810  artifact fragments, one per equipment place (9)
    101101..101415  gems (6): 101000 + kind * 100 + level, kind 1..4 = place (1 agi green, 2 str red,
                    3 int blue, 4 sta yellow), levels 1..15
    102111..102345  mastery books (16): 102000 + role * 100 + n * 10 + level, n 1..4 the role's first four skills,
                    levels 1..5; attr_value is the skill id
    110001..110004  honour, melt points, prestige, coupons (1); 110005 mastery points (1)
    200000..209399  equipment (7): 200000 + (place - 1) * 1000 + role * 100 + tier, tier 0..10 for the levels
                    1, 10, 20 .. 100; places 1..6 per sect (role 1..3), places 7..10 for any sect (role 0)

Other ids: skills role * 100 + 1..10; monsters stage * 10 + 1..3 with the stage boss stage * 10 + 9 (stage 1..100);
quests 1xxxx (logon mark), 2xxxx (logon open), 5xxxx (recharge total), 6xxxx (first recharge); main tasks
3xxxx (player level), 4xxxx (stage passed), 7xxxx (wing level); guild bosses 1..10.
"""

import argparse
import json
import math
import os
import sys

EDITIONS = ("ORR", "VEX", "DUN")
LANGUAGE = "EN"

TEXTS = {}     # main table: key -> English text
KH_TEXTS = {}  # secondary table (titles, captions)


def text(key, value):
    TEXTS[key] = value
    return key


# ---------------------------------------------------------------------------------------------------------------
# Small deterministic helpers

def ceil(x):
    return int(math.ceil(x - 1e-9))


def num(x):
    """Whole floats become ints so the JSON shows 12, not 12.0."""
    if isinstance(x, float) and x.is_integer():
        return int(x)
    return x


ROMAN = ["I", "II", "III", "IV", "V"]

# ---------------------------------------------------------------------------------------------------------------
# Sects and companions

SECTS = {1: "Warrior", 2: "Mage", 3: "Hunter"}
COMPANIONS = {11: ("Brann", 1), 12: ("Lyra", 2), 13: ("Kestrel", 3)}


def hero_rows():
    rows = []
    base = {
        1: dict(power=20, agile=10, brain=5, stamina=18, power_incr=4, agile_incr=2, brain_incr=1, stamina_incr=3.5),
        2: dict(power=6, agile=9, brain=20, stamina=12, power_incr=1, agile_incr=2, brain_incr=4, stamina_incr=2.5),
        3: dict(power=9, agile=20, brain=6, stamina=13, power_incr=2, agile_incr=4, brain_incr=1, stamina_incr=2.5),
    }
    for role in (1, 2, 3):
        text("role_career_%d" % role, SECTS[role])
        row = dict(id=role, htype=1, role=role, name=text("hero_name_%d" % role, SECTS[role]))
        row.update(base[role])
        row.update(mp_incr=5, hit_1=0.01, hit_2=1, hit_3=50, max=30)
        rows.append(row)
    for hid, (name, role) in COMPANIONS.items():
        row = dict(id=hid, htype=2, role=role, name=text("hero_name_%d" % hid, name))
        for k, v in base[role].items():
            row[k] = num(v * 0.8) if not k.endswith("_incr") else num(v * 0.75)
        row.update(mp_incr=4, hit_1=0.01, hit_2=0.8, hit_3=40, max=24)
        rows.append(row)
    return rows


def hero_star():
    out = {}
    for role in (1, 2, 3):
        rows = []
        exps = [10, 30, 60, 100, 160, 240, 340, 460, 600, 800, 1000]
        for s in range(0, 11):
            rows.append(dict(star=s, exp=exps[s], hp=s * 3 + (2 * s if role == 1 else 0), mp=s * 2 + (s if role == 2 else 0),
                             pr=s * 2, mr=s * 2, hit=s, crit=s + (s if role == 3 else 0), dodge=s, tough=s,
                             damageMin=s * 2, damageMax=s * 3))
        out["role_%d" % role] = rows
    return out


# ---------------------------------------------------------------------------------------------------------------
# Skills

SKILLS = {
    1: ["Cleave", "Shield Bash", "War Cry", "Whirlwind", "Iron Skin", "Charge", "Execute", "Berserk", "Earthshaker",
        "Last Stand"],
    2: ["Fireball", "Frost Nova", "Arcane Shield", "Chain Lightning", "Mana Surge", "Meteor", "Blink Strike",
        "Ice Lance", "Inferno", "Time Warp"],
    3: ["Aimed Shot", "Multishot", "Eagle Eye", "Poison Arrow", "Evasion", "Snare Trap", "Rapid Fire",
        "Hunter's Mark", "Piercing Arrow", "Arrow Storm"],
}
# kind per skill slot: d = damage (up_value), b = buff (up_buff), p = plain text
SKILL_KINDS = ["d", "d", "b", "d", "b", "d", "d", "b", "d", "p"]
SKILL_LEVELS = [1, 5, 10, 15, 20, 25, 30, 35, 40, 45]
BUFF_WHAT = {1: "armor", 2: "magic resistance", 3: "dodge"}


def skill_rows():
    rows = []
    for role in (1, 2, 3):
        for n, sname in enumerate(SKILLS[role], start=1):
            sid = role * 100 + n
            kind = SKILL_KINDS[n - 1]
            name = text("skill_name_%d" % sid, sname)
            # the mastered name: the name key with "1" appended, a format that receives the mastery level
            text("skill_name_%d1" % sid, sname + " (Mastery %d)")
            if kind == "d":
                # a printf-style format: "%d" takes the number, "%%" is a plain percent sign
                target = "all enemies" if n in (4, 6, 9) else "one enemy"
                desc = text("skill_desc_%d" % sid, "Deals %d%% of damage to " + target + ".")
                vals = dict(effect_value=100 + 10 * n, up_value=5, value_1=0, up_buff=0)
            elif kind == "b":
                desc = text("skill_desc_%d" % sid, "Raises %s by %%d for 3 rounds." % BUFF_WHAT[role])
                vals = dict(effect_value=0, up_value=0, value_1=10 * n, up_buff=2)
            else:
                desc = text("skill_desc_%d" % sid, "Survives one deadly blow per fight.")
                vals = dict(effect_value=0, up_value=0, value_1=0, up_buff=0)
            row = dict(id=sid, name=name, desc=desc, role=role, level=SKILL_LEVELS[n - 1], mp=10 + 5 * n,
                       levelup=1 if kind != "p" else 0)
            row.update(vals)
            rows.append(row)
    return rows


def skill_master_value_rows():
    rows = []
    for role in (1, 2, 3):
        for n in range(1, 5):
            for m in range(1, 6):
                rows.append(dict(id=role * 100 + n, master=m, value=4 * m))
    return rows


# ---------------------------------------------------------------------------------------------------------------
# Props

PROPS = []


def prop(pid, name, desc, ptype, level=1, place=0, role=0, color=1, attr_type=0, attr_value=0, strprop=0,
         upgrade=0, monster_num=0, wing=0):
    PROPS.append(dict(id=pid, name=text("prop_name_%d" % pid, name), desc=text("prop_desc_%d" % pid, desc),
                      level=level, place=place, ptype=ptype, role=role, color=color, attr_type=attr_type,
                      attr_value=num(attr_value), strprop=num(strprop), upgrade=upgrade, monster_num=monster_num,
                      wing=wing))


PLACES = {1: "Weapon", 2: "Armor", 3: "Helm", 4: "Gloves", 5: "Belt", 6: "Boots", 7: "Necklace", 8: "Ring",
          9: "Bracelet", 10: "Talisman"}
PLACE_NOUNS = {
    1: {1: "Sword", 2: "Staff", 3: "Bow"},
    2: {1: "Plate", 2: "Robe", 3: "Jerkin"},
    3: {1: "Helm", 2: "Hood", 3: "Cap"},
    4: {1: "Gauntlets", 2: "Gloves", 3: "Bracers"},
    5: {1: "Girdle", 2: "Sash", 3: "Belt"},
    6: {1: "Greaves", 2: "Slippers", 3: "Boots"},
    7: {0: "Necklace"}, 8: {0: "Ring"}, 9: {0: "Bracelet"}, 10: {0: "Talisman"},
}
TIERS = ["Rusty", "Iron", "Bronze", "Steel", "Silver", "Mithril", "Runed", "Dragon", "Celestial", "Abyssal",
         "Eternal"]
TIER_LEVELS = [1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100]
TIER_COLORS = [1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5]
# main attribute kind (`attr_type`, key "attr_type_equip_<n>") per place, shared with the stand-in servers:
# 1 damage, 2 armor, 3 hp, 4 physical resistance, 5 magic resistance, 6 hit, 7 dodge, 8 critical, 9 toughness, 10 mp
ATTR_TYPES = {1: "Damage", 2: "Armor", 3: "HP", 4: "Physical resistance", 5: "Magic resistance", 6: "Hit",
              7: "Dodge", 8: "Critical", 9: "Toughness", 10: "MP"}
PLACE_ATTR = {1: 1, 2: 2, 3: 3, 4: 6, 5: 4, 6: 7, 7: 10, 8: 8, 9: 5, 10: 9}
PLACE_BASE = {1: 12, 2: 8, 3: 60, 4: 6, 5: 7, 6: 5, 7: 40, 8: 5, 9: 7, 10: 6}
PLACE_STRPROP = {1: 1.5, 2: 1.2, 3: 1, 4: 1, 5: 1, 6: 1, 7: 0.8, 8: 0.8, 9: 0.8, 10: 0.8}


def equipment():
    for place in range(1, 11):
        text("equip_place_%d" % place, PLACES[place])
        for role, noun in PLACE_NOUNS[place].items():
            for tier, level in enumerate(TIER_LEVELS):
                pid = 200000 + (place - 1) * 1000 + role * 100 + tier
                color = TIER_COLORS[tier]
                value = ceil(PLACE_BASE[place] * (1 + level * 0.35) * (1 + 0.1 * (color - 1)))
                who = "any sect" if role == 0 else "the " + SECTS[role]
                prop(pid, "%s %s" % (TIERS[tier], noun), "A level %d %s for %s." % (level, PLACES[place].lower(), who),
                     7, level=level, place=place, role=role, color=color, attr_type=PLACE_ATTR[place],
                     attr_value=value, strprop=PLACE_STRPROP[place])
    for k, name in ATTR_TYPES.items():
        text("attr_type_equip_%d" % k, name)


GEM_KINDS = {1: ("Emerald", "agility", 11), 2: ("Ruby", "strength", 9), 3: ("Sapphire", "intellect", 10),
             4: ("Topaz", "stamina", 12)}


def gems():
    for kind, (stone, attr, colour_kind) in GEM_KINDS.items():
        for level in range(1, 16):
            pid = 101000 + kind * 100 + level
            value = ceil(8 * 1.45 ** (level - 1))
            prop(pid, "Lv.%d %s" % (level, stone), "Socketed into equipment, adds %d %s." % (value, attr), 6,
                 level=level, place=kind, color=min(6, 1 + (level - 1) // 3), attr_type=colour_kind,
                 attr_value=value)


def mastery_books():
    for role in (1, 2, 3):
        for n in range(1, 5):
            sid = role * 100 + n
            for level in range(1, 6):
                pid = 102000 + role * 100 + n * 10 + level
                prop(pid, "Tome of %s %s" % (SKILLS[role][n - 1], ROMAN[level - 1]),
                     "Teaches mastery %d of %s to a %s." % (level, SKILLS[role][n - 1], SECTS[role]), 16,
                     level=level, role=role, color=level, attr_value=sid)


def plain_props():
    prop(100001, "Diamonds", "Premium currency, bought in the store.", 1, color=5)
    prop(100002, "Silver", "The common currency of the realm.", 1, color=3)
    prop(100003, "Strengthen Essence", "Used to strengthen equipment.", 8, color=2)
    prop(100004, "Supply Crate", "Open it to receive useful supplies.", 14, color=3)
    for i, metal in enumerate(["Iron", "Copper", "Silver", "Gold"]):
        prop(100005 + i, "%s Hammer" % metal, "Opens a pore in a piece of equipment.", 2, color=1 + i)
    for i, box in enumerate(["Blue", "Purple", "Orange"]):
        text("CD_treasureBox_%d" % (i + 1), "%s Treasure Box" % box)
        prop(100009 + i, "%s Key" % box, "Opens a %s treasure box dropped in battle." % box.lower(), 3, color=3 + i)
    prop(100012, "Boss Ticket", "Grants one more attempt at a stage boss.", 4, color=3)
    prop(100013, "Gem Bag", "Open it to receive a random gem.", 5, color=3)
    prop(100300, "Spirit Pill", "Merged into companion star pills.", 10, color=1)
    pills = [("Minor Star Pill", 10, 2), ("Star Pill", 30, 3), ("Greater Star Pill", 100, 4),
             ("Supreme Star Pill", 300, 5)]
    for i, (name, exp, color) in enumerate(pills):
        prop(100301 + i, name, "Gives a companion %d star experience." % exp, 11, color=color, attr_value=exp)
    prop(100600, "Skill Book", "Raises the level of a skill.", 15, color=3)
    prop(100700, "Feather", "Raises the level of your wings.", 20, color=3)
    tokens = [(1, 200, 5, 20), (2, 400, 10, 40), (3, 800, 20, 80), (4, 1500, 40, 160), (5, 3000, 80, 0)]
    for grade, kills, feathers, upgrade in tokens:
        prop(100700 + grade, "Hero Token %s" % ROMAN[grade - 1],
             "Accept it as a hunt: defeat %d monsters to earn %d feathers." % (kills, feathers), 21, color=grade,
             upgrade=upgrade, monster_num=kills, wing=feathers)
    for place in range(1, 11):
        prop(100800 + place, "%s Fragment" % PLACES[place], "Collect enough to forge an artifact %s." %
             PLACES[place].lower(), 9, place=place, color=5)
    prop(110001, "Honor", "Earned in the arena; spent in the honor shop.", 1, color=4)
    prop(110002, "Melt Points", "Gained by melting equipment; spent at the forge.", 1, color=3)
    prop(110003, "Prestige", "Earned in guild battles.", 1, color=4)
    prop(110004, "Coupons", "Spent in the market.", 1, color=4)
    prop(110005, "Mastery Points", "Exchanged for skill mastery tomes.", 1, color=4)


# ---------------------------------------------------------------------------------------------------------------
# Stages and monsters

REGIONS = [
    ("Greenwood Vale", ["Wolf", "Boar", "Goblin"]),
    ("Misty Marsh", ["Bog Toad", "Marsh Hag", "Leech"]),
    ("Stonepeak Pass", ["Harpy", "Rock Troll", "Bandit"]),
    ("Sunken Ruins", ["Skeleton", "Ghoul", "Wraith"]),
    ("Ashen Wastes", ["Fire Imp", "Ash Golem", "Salamander"]),
    ("Frostfang Ridge", ["Ice Wolf", "Yeti", "Frost Giant"]),
    ("Shadowfen", ["Shade", "Dark Elf", "Nightstalker"]),
    ("Crimson Desert", ["Scorpion", "Sand Wyrm", "Mummy"]),
    ("Thunder Spire", ["Storm Drake", "Gargoyle", "Sky Knight"]),
    ("Abyssal Gate", ["Demon", "Void Walker", "Hellhound"]),
]
BOSS_TITLES = ["Alpha", "Elder", "Dread", "Savage", "Ancient", "Feral", "Cursed", "Grim", "Mighty", "Overlord"]


def stages():
    passes, monsters = [], []
    for i in range(1, 101):
        region, species = REGIONS[(i - 1) // 10]
        chapter, step = (i - 1) // 10 + 1, (i - 1) % 10 + 1
        pid = 1000 + i
        boss = i * 10 + 9
        level = i
        passes.append(dict(id=pid, name=text("pass_name_%d" % pid, "%s %d-%d" % (region, chapter, step)),
                           level=level, boss=boss, fight_exp=ceil(20 * level ** 1.3), fight_gold=50 * level))
        for k in range(1, 4):
            mid = i * 10 + k
            monsters.append(dict(id=mid, name=text("monster_name_%d" % mid, species[k - 1]), pass_id=pid,
                                 level=level, hp=ceil(80 * level ** 1.5), attack=ceil(10 * level ** 1.2)))
        monsters.append(dict(id=boss, name=text("monster_name_%d" % boss, "%s %s" %
                                                (BOSS_TITLES[step - 1], species[(step - 1) % 3])),
                             pass_id=0, level=level, hp=ceil(600 * level ** 1.5), attack=ceil(25 * level ** 1.2)))
    return passes, monsters


# ---------------------------------------------------------------------------------------------------------------
# Prices, VIP, levels

def consume_rows():
    rows = []
    for n in range(1, 102):
        fast = 30 if n == 1 else 50 if n <= 3 else 90 if n <= 6 else 150 if n <= 10 else 200
        boss = 50 if n == 1 else 100 if n <= 3 else 200 if n <= 7 else 300 if n <= 12 else 400 if n <= 15 else 500
        rows.append(dict(count=n, boss=boss, fast_fight=fast, cash_shop=min(20 + 5 * (n - 1), 200),
                         skill_refresh=min(5 + 5 * ((n - 1) // 5), 100), buy_gold=min(10 + 2 * (n - 1), 100),
                         honor_shop=min(50 * n, 1000)))
    return rows


VIP_COUNTS = [0, 60, 300, 600, 1200, 2400, 4800, 9000, 15000, 24000, 36000, 54000, 80000, 120000, 180000, 300000]
# The highest training kind of each VIP level: kind 1 for everyone, kind 2 from VIP 2, 3 from VIP 5, 4 from VIP 8.
def vip_train(v):
    return 1 if v < 2 else 2 if v < 5 else 3 if v < 8 else 4


def vip_rows():
    rows = []
    for v in range(16):
        rows.append(dict(level=v, count=VIP_COUNTS[v], fast_fight=3 + v, boss=2 + v, buy_gold=5 + 2 * v,
                         hero_group=1 + v // 3, shop_slot=4 + v // 3, hire_train=vip_train(v),
                         hire_star=20 + 10 * v))
    return rows


def vipgift_rows():
    rows = []
    for v in range(16):
        items = [dict(prop_id=100003, num=50 * (v + 1)), dict(prop_id=100013, num=1 + v // 2)]
        if v >= 3:
            items.append(dict(prop_id=100302 if v < 10 else 100303, num=2 + v // 3))
        rows.append(dict(level=v, cash=0 if v == 0 else 100 * v, items=items))
    return rows


def vip_benefit_rows():
    rows = []
    for v in range(1, 16):
        rows.append([dict(prop_id=100002, num=10000 * v), dict(prop_id=100012, num=1 + v // 4)])
    return rows


def exp_rows():
    return [dict(level=L, exp=ceil(100 * L ** 2.2)) for L in range(1, 101)]


def wings_rows():
    rows = []
    for role in (1, 2, 3):
        for lv in range(0, 51):
            f = (lv / 50.0) ** 2
            damage = round(67085 * f)
            rows.append(dict(role=role, lv=lv, ctype=1 if lv < 30 else 2, cvalue=2000 * lv if lv < 30 else 4 * lv,
                             wing=round(5 + 1595 * f), hp=round(305101 * f), damage=damage,
                             damageMin=ceil(damage / 2.0),
                             prp=lv if role == 1 else 0 if role == 2 else 2 * lv,
                             mrp=lv if role == 1 else 2 * lv if role == 2 else 0))
    return rows


def stone_upgrade_rows():
    rows = []
    for level in range(1, 16):
        if level == 15:
            rows.append(dict(level=level, gold=0, prop=[]))
            continue
        need = [] if level < 4 else [level, 1] if level < 10 else [level, 2]
        rows.append(dict(level=level, gold=1000 * level * level, prop=need))
    return rows


def skill_master_rows():
    return [dict(prop_id=p["id"], compose_num=10 * p["level"]) for p in PROPS if p["ptype"] == 16]


def skill_upgrade_rows():
    return [dict(level=L, num=L) for L in range(1, 50)]


# ---------------------------------------------------------------------------------------------------------------
# Quests and main tasks

def days(n):
    return "1 day" if n == 1 else "%d days" % n


def quest_rows():
    rows = []
    for d in range(1, 8):
        qid = 10000 + d
        rows.append(dict(id=qid, qtype=1, condition=d, name=text("quest_name_%d" % qid, "Day %d Check-in" % d),
                         special_desc=text("quest_desc_%d" % qid, "Log in on %s to claim this gift." % days(d)),
                         item=[dict(prop_id=100002, amount=5000 * d), dict(prop_id=100003, amount=20 * d)]))
    for i, d in enumerate([3, 5, 7], start=1):
        qid = 20000 + i
        rows.append(dict(id=qid, qtype=2, condition=d, name=text("quest_name_%d" % qid, "Opening Celebration %d" % i),
                         special_desc=text("quest_desc_%d" % qid, "Play on %s after the opening." % days(d)),
                         item=[dict(prop_id=100001, amount=20 * i)]))
    for i, c in enumerate([100, 500, 1000, 5000, 10000], start=1):
        qid = 50000 + i
        rows.append(dict(id=qid, qtype=5, condition=c, name=text("quest_name_%d" % qid, "Recharge Reward %d" % i),
                         special_desc=text("quest_desc_%d" % qid, "Recharge %d diamonds in total." % c),
                         item=[dict(prop_id=100013, amount=i), dict(prop_id=100302, amount=2 * i)]))
    qid = 60001
    rows.append(dict(id=qid, qtype=6, condition=1, name=text("quest_name_%d" % qid, "First Recharge"),
                     special_desc=text("quest_desc_%d" % qid, "Make your first recharge for a great gift."),
                     item=[dict(prop_id=100001, amount=100), dict(prop_id=100303, amount=5)]))
    return rows


def main_task_rows():
    rows = []
    for i, lv in enumerate([5, 10, 15, 20, 25, 30, 35, 40, 50, 60, 70, 80], start=1):
        rows.append(dict(id=30000 + i, qtype=3, condition=lv,
                         item=[dict(prop_id=100002, amount=2000 * lv), dict(prop_id=100003, amount=5 * lv)]))
    for i in range(1, 16):
        stage = 1000 + 5 * i
        rows.append(dict(id=40000 + i, qtype=4, condition=stage,
                         item=[dict(prop_id=100001, amount=10 + 2 * i), dict(prop_id=100012, amount=1)]))
    for i, wl in enumerate([1, 3, 5, 10, 15, 20, 30, 50], start=1):
        rows.append(dict(id=70000 + i, qtype=7, condition=wl,
                         item=[dict(prop_id=100700, amount=10 * wl)]))
    return rows


# ---------------------------------------------------------------------------------------------------------------
# Guild

def union_rows():
    return [dict(level=L, exp=1000 * L * L, num_max=20 + 2 * L) for L in range(1, 11)]


def union_boss_rows():
    names = ["Bandit King", "Marsh Queen", "Stone Colossus", "Lich Lord", "Flame Tyrant", "Frost Wyrm",
             "Shadow Prince", "Sand Emperor", "Storm Titan", "Abyss Lord"]
    return [dict(id=i, name=text("union_boss_name_%d" % i, names[i - 1]), level=20 + 8 * i, hp=500000 * i * i,
                 contribution=100 * i) for i in range(1, 11)]


# ---------------------------------------------------------------------------------------------------------------
# Help, hints, notices

def seg(t, key, value):
    return dict(t=t, d=text(key, value))


HELP = {
    # "#" marks a heading line; the first heading is green, later ones cyan
    "gamehelp": ["#Game guide", "Your heroes fight by themselves: watch the battle, collect rewards, then grow stronger.",
                 "#Growing stronger", "Strengthen and socket your equipment, train companions and raise your wings."],
    "equipstrengthen": ["#Strengthen", "Strengthening raises the main attribute of an item.",
                        "Each level costs strengthen essence and silver; the maximum level is 15."],
    "equiprefine": ["#Refine", "Refining rolls new extra attributes on an item.",
                    "Advanced refining keeps the best roll."],
    "stoneload": ["#Gems", "Open pores with hammers, then socket gems to add attributes."],
    "stoneupgrade": ["#Gem upgrade", "Upgrading a gem costs silver and, from level 4, more gems.",
                     "#Luck", "A failed attempt adds luck; a full luck bar guarantees success."],
    "equipswallow": ["#Artifact feeding", "Feed equipment to an artifact to raise its bonus level."],
    "equipinherit": ["#Bonus transfer", "Move artifact and glyph bonuses from one item to another."],
    "melt": ["#Melting", "Melt unwanted equipment into melt points."],
    "meltnormal": ["#Forge", "Spend melt points at the forge to craft new equipment."],
    "skill": ["#Skills", "Set up to four skills for battle; slots open at levels 5, 15, 25 and 35."],
    "skilllevelup": ["#Skill level-up", "Skill books raise the level of a skill."],
    "skillmaster": ["#Skill mastery", "Mastery tomes add bonus power to a skill.",
                    "#Fusion and exchange", "Fuse tomes or exchange mastery points for the tome you need."],
    "heroaura": ["#Auras", "Each companion can unlock three auras that also strengthen you."],
    "herotrain": ["#Training", "Train a companion to raise its main attributes."],
    "heroskill": ["#Companion skills", "Refresh a companion's skills; locked slots keep their skill."],
    "upgradeStar": ["#Star-up", "Feed star pills to a companion to raise its stars."],
    "wingshelp": ["#Wings", "Wings add hit points, damage and penetration.", "Every attempt costs feathers."],
    "family": ["#Guild", "Join a guild to sign in daily, fight the guild boss and enter the guild war."],
    "guildwar": ["#Guild war", "Guilds fight in a bracket with three teams each."],
    "group": ["#Group raid", "Team up with other players to defeat raid bosses."],
    "group_heroTeam": ["#Companion clash", "Send your companions against other players' companions."],
    "arenashop": ["#Honor shop", "Spend honor earned in the arena."],
    "luckyshop": ["#Lucky shop", "Refresh the lucky shop for new offers."],
    "market": ["#Market", "Buy and sell items with other players."],
    "compensate": ["#Compensation", "Claim compensation for server maintenance here."],
    "actimain": ["#Events", "Take part in events to earn extra rewards."],
    "actilastpay": ["#Recharge event", "Recharge on consecutive days for rewards."],
    "actifresh": ["#Newcomer event", "Special gifts for new adventurers."],
    "actilevel": ["#World level bonus", "More than 10 levels below the world level, you claim bonus experience",
                  "for every full hour since your last claim, up to 24 hours: free, for silver or for diamonds."],
    "actishop": ["#Roaming merchant", "A merchant with rare goods visits players of level 25 and above."],
    "actizhuan": ["#Turntable", "Spin the turntable for prizes."],
    "actiflashsale": ["#Flash sale", "Limited offers for a short time."],
    "actilosttre": ["#Treasure hunt", "Dig for lost treasure."],
    "actijewelmania": ["#Gem workshop", "Trade gems of one colour for gems of another."],
    "actilifetime": ["#Lifetime card", "Daily diamonds for as long as you play."],
}


def help_table():
    out = {}
    for name, lines in HELP.items():
        rows = []
        for i, line in enumerate(lines):
            if line.startswith("#"):
                kind = 1 if i == 0 else 3
                line = line[1:]
            else:
                kind = 2
            rows.append(seg(kind, "help_%s_%d" % (name, i + 1), line))
        out[name] = rows
    return out


def hint_table():
    hints = [
        [(1, "Too strong? "), (3, "Strengthen your equipment"), (1, " in the workshop.")],
        [(1, "Socket "), (3, "gems"), (1, " into your equipment for more attributes.")],
        [(1, "Companions "), (3, "fight beside you"), (1, ": train them and raise their stars.")],
        [(1, "Raise your "), (3, "wings"), (1, " with feathers for hit points and damage.")],
        [(2, "Defeated!"), (1, " Set better skills before the next fight.")],
        [(1, "Go back to an earlier stage and "), (3, "gain levels"), (1, " first.")],
    ]
    return [[seg(t, "hint_%d_%d" % (i, j), s) for j, (t, s) in enumerate(h, start=1)]
            for i, h in enumerate(hints, start=1)]


def notice_table():
    notices = [
        [(1, "Welcome, adventurer! "), (3, "Check in every day"), (1, " for free gifts.")],
        [(1, "The "), (2, "guild boss"), (1, " awaits: join a guild and fight together.")],
        [(1, "Reach "), (3, "level 25"), (1, " to meet the roaming merchant.")],
        [(1, "Arena battles earn "), (3, "honor"), (1, " for the honor shop.")],
        [(2, "Never share your password"), (1, " with anyone.")],
        [(1, "Melt old equipment for "), (3, "melt points"), (1, ".")],
        [(1, "Hero tokens send you hunting for "), (3, "feathers"), (1, ".")],
        [(1, "Recharge for the first time and receive a "), (3, "special gift"), (1, ".")],
    ]
    return [[seg(t, "notice_%d_%d" % (i, j), s) for j, (t, s) in enumerate(n, start=1)]
            for i, n in enumerate(notices, start=1)]


# ---------------------------------------------------------------------------------------------------------------
# Texts of the runtime core that are not game data

CORE_TEXTS = {
    "desc_loading": "Loading...",
    "prompt": "Notice",
    "button_ok": "OK",
    "button_cancel": "Cancel",
    "button_retry": "Retry",
    "button_close": "Close",
    "button_charge": "Recharge",
    "httpreq_desc1": "The connection failed. Please check your network and try again.",
    "httpreq_desc2": "You have been disconnected. The game will close.",
    "httpreq_desc3": "Unknown error, code ",
    "AU_updateEvent_0": "Could not create a file. Please free some space and restart.",
    "AU_updateEvent_1": "Network error. Please retry.",
    "AU_updateEvent_2": "You have the latest version.",
    "AU_updateEvent_3": "Unpacking the update failed.",
    "AU_updateEvent_4": "Unpacking...",
    "AU_updateEvent_5": "A new version of the app is available. Please download it.",
    "AU_updateEvent_6": "Update complete.",
    "AU_updateEvent_7": "Unknown update state.",
    "AU_curProcess": "Progress: ",
    "AU_remindBag": "Packages: ",
    "AU_curVersion": "Version: ",
    "AU_startDownload": "Download",
    "AU_isLoading": "Downloading...",
    "AU_isExit": "Do you want to leave the game?",
    "CD_equipColor_1": "White",
    "CD_equipColor_2": "Green",
    "CD_equipColor_3": "Blue",
    "CD_equipColor_4": "Purple",
    "CD_equipColor_5": "Orange",
    "CD_propIsNotEnough_1": "You need %s guild contribution.",
    "CD_propIsNotEnough_2": "You need %s honor.",
    "CD_propIsNotEnough_3": "Not enough silver.",
    "CD_propIsNotEnough_4": "Not enough diamonds.",
    "CD_propIsNotEnough_5": "Not enough melt points.",
    "CD_propIsNotEnough_6": "Not enough prestige.",
    "CD_propIsNotEnough_7": "You do not have enough for that.",
    "CD_propIsNotEnough_8": "Not enough honor.",
    "lan_get": "Obtained ",
    "lan_day": "d",
    "lan_hour": "h",
    "lan_minute": "min",
    "lan_equiped": "Equipped",
    "attr_role_damage_min": "Min damage",
    "attr_role_damage_max": "Max damage",
    # error texts of the request path; a code without a meaning of its own reads "invalid"
    "error_1": "The request failed. Please try again.",
    "error_2": "Invalid parameters.",
    "error_3": "Your login has expired. Please log in again.",
    "error_4": "The signature check failed.",
    "error_5": "The request is out of order. Please log in again.",
    "error_6": "Not enough silver.",
    "error_7": "Not enough diamonds.",
    "error_8": "The daily limit has been reached.",
    "error_9": "Your level is too low.",
    "error_10": "Your bag is full.",
    "error_11": "The item does not exist.",
    "error_12": "The server is under maintenance.",
    "error_13": "invalid",
    "error_14": "invalid",
    "error_15": "invalid",
    "error_20": "This name is already taken.",
    "error_21": "The name contains forbidden words.",
    "error_100": "The server is busy. Please try again later.",
    "error_501": "Your account has logged in elsewhere.",
}

ATTR_NAMES = {
    "str": "Strength", "agi": "Agility", "int": "Intellect", "sta": "Stamina", "hp": "HP", "mp": "MP",
    "damage": "Damage", "armor": "Armor", "pr": "Physical resistance", "mr": "Magic resistance", "hit": "Hit",
    "dodge": "Dodge", "crit": "Critical", "tough": "Toughness",
}
ARTIFACT_NAMES = {
    "hp": "HP bonus", "mp": "MP bonus", "damage": "Damage bonus", "armor": "Armor bonus",
    "pr": "Physical resistance bonus", "mr": "Magic resistance bonus", "hit": "Hit bonus", "dodge": "Dodge bonus",
    "crit": "Critical bonus", "critdamage": "Critical damage", "tough": "Toughness bonus",
    "arp": "Armor penetration", "prp": "Physical penetration", "mrp": "Magic penetration", "hr": "Hit rate",
    "lifesteal": "Life steal", "ret": "Damage return", "odebuff": "Debuff resistance", "equip": "Equipment bonus",
    "gold": "Silver bonus", "exp": "Experience bonus",
}

KH_CORE = {
    "title_prompt": "Notice",
    "title_gamehelp": "Help",
    "title_news": "News",
    "title_bedefeated": "Defeated",
}


def core_texts():
    TEXTS.update(CORE_TEXTS)
    for k, v in ATTR_NAMES.items():
        TEXTS["attr_role_" + k] = v
    for k, v in ARTIFACT_NAMES.items():
        TEXTS["attr_artifact_" + k] = v
    KH_TEXTS.update(KH_CORE)


# ---------------------------------------------------------------------------------------------------------------
# Random names of character creation

FAMILY = ["Ash", "Vale", "Storm", "Thorn", "Frost", "Wolf", "Raven", "Stone"]
MALE_HEADS = ["Al", "Bar", "Cor", "Dar", "Ed", "Fen", "Gar", "Hal", "Ivo", "Jor", "Kal", "Lor", "Mar", "Nor",
              "Os", "Per", "Quin", "Ror", "Sor", "Tor", "Ul", "Var", "Wil", "Xan", "Yor", "Zed", "Bren", "Cal",
              "Dun", "Gil"]
MALE_TAILS = ["ric", "an", "on", "ek", "ald", "in", "us", "or", "vin", "mar", "ten", "dor", "bert", "rik",
              "wen", "ian", "ard", "son", "ros", "tan", "gar", "mund"]
FEMALE_HEADS = ["Ae", "Bel", "Cae", "Del", "El", "Fae", "Gwen", "Hel", "Isa", "Jes", "Kia", "Lia", "Mae",
                "Nia", "Ora", "Pia", "Rae", "Sia", "Tia", "Vea"]
FEMALE_TAILS = ["la", "na", "ra", "lyn", "ria", "sa", "ta", "ne", "lle", "ssa", "dra", "mia", "ny", "ly",
                "rin", "va", "wen", "ise", "ah", "bel"]


def name_table():
    names = {}
    for i, f in enumerate(FAMILY, start=1):
        names["rnd_first_name_%d" % i] = f

    def combos(heads, tails, count):
        seen, out = set(), []
        for t in tails:
            for h in heads:
                n = h + t
                if n not in seen:
                    seen.add(n)
                    out.append(n)
        if len(out) < count:
            raise SystemExit("not enough name combinations")
        return out[:count]

    for i, n in enumerate(combos(MALE_HEADS, MALE_TAILS, 639), start=1):
        names["rnd_last_name_man_%d" % i] = n
    for i, n in enumerate(combos(FEMALE_HEADS, FEMALE_TAILS, 373), start=1):
        names["rnd_last_name_woman_%d" % i] = n
    return names


# ---------------------------------------------------------------------------------------------------------------
# Output

def build_document():
    plain_props()
    gems()
    mastery_books()
    equipment()
    props = sorted(PROPS, key=lambda p: p["id"])
    passes, monsters = stages()
    doc = {
        "accpay": [],
        "consume": consume_rows(),
        "vip": vip_rows(),
        "vipgift": vipgift_rows(),
        "vip_benefit": vip_benefit_rows(),
        "exp": exp_rows(),
        "hero": hero_rows(),
        "hero_star": hero_star(),
        "prop": props,
        "pass": passes,
        "monster": monsters,
        "skill": skill_rows(),
        "skill_master": skill_master_rows(),
        "skill_master_value": skill_master_value_rows(),
        "skill_upgrade": skill_upgrade_rows(),
        "wings": wings_rows(),
        "stone_upgrade": stone_upgrade_rows(),
        "quest": quest_rows(),
        "main_task": main_task_rows(),
        "union": union_rows(),
        "union_boss": union_boss_rows(),
        "notice": notice_table(),
        "help": help_table(),
        "hint": hint_table(),
    }
    core_texts()
    return doc


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"), sort_keys=False)


def dump_document(doc):
    """One table member per line group and one row per line, so a change shows as a small diff."""
    parts = []
    for name, table in doc.items():
        if isinstance(table, list) and table:
            body = ",\n".join("  " + compact(row) for row in table)
            parts.append(" %s:[\n%s\n ]" % (compact(name), body))
        elif isinstance(table, dict):
            body = ",\n".join("  %s:%s" % (compact(k), compact(v)) for k, v in table.items())
            parts.append(" %s:{\n%s\n }" % (compact(name), body))
        else:
            parts.append(" %s:%s" % (compact(name), compact(table)))
    return "{\n" + ",\n".join(parts) + "\n}\n"


def dump_table(table):
    return json.dumps(dict(sorted(table.items())), ensure_ascii=False, indent=1) + "\n"


def merged(path, owned):
    current = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            current = json.load(f)
    current.update(owned)
    return dump_table(current)


def outputs(root):
    doc = build_document()
    files = {os.path.join(root, "jsonconf"): dump_document(doc)}
    names = name_table()
    loc = os.path.join(root, "localization")
    for edition in EDITIONS:
        files[os.path.join(loc, "LAN_%s_%s.json" % (edition, LANGUAGE))] = \
            merged(os.path.join(loc, "LAN_%s_%s.json" % (edition, LANGUAGE)), TEXTS)
        files[os.path.join(loc, "LAN_KH_%s_%s.json" % (edition, LANGUAGE))] = \
            merged(os.path.join(loc, "LAN_KH_%s_%s.json" % (edition, LANGUAGE)), KH_TEXTS)
        files[os.path.join(loc, "LAN_NAME_%s_%s.json" % (edition, LANGUAGE))] = \
            merged(os.path.join(loc, "LAN_NAME_%s_%s.json" % (edition, LANGUAGE)), names)
    return files


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.join(here, "..", "resources"), help="resource root")
    ap.add_argument("--check", action="store_true", help="only compare, write nothing")
    args = ap.parse_args()
    files = outputs(os.path.normpath(args.root))
    stale = []
    for path, content in files.items():
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == content:
            continue
        stale.append(path)
        if not args.check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
    if args.check and stale:
        print("out of date:\n  " + "\n  ".join(stale))
        return 1
    if not args.check:
        print("wrote %d of %d files" % (len(stale), len(files)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
