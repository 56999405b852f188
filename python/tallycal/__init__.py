from ._tallycal import (Calendar, CalendarError, UnknownCode, art_to_units, sql_to_units,
                        units_to_art, units_to_sql)

__all__ = ["Calendar", "CalendarError", "UnknownCode", "sql_to_units", "units_to_sql",
           "art_to_units", "units_to_art"]
