#pragma once
// A declaration's month (:ano, :mes) as a range of one date column, which an
// index on the column serves: a test of the date's year and month read every
// document of the table.
#define KORVO_NO_MES(data)                                                                     \
    data " >= make_date(CAST(:ano AS integer), CAST(:mes AS integer), 1) AND " data           \
         " < make_date(CAST(:ano AS integer), CAST(:mes AS integer), 1) + INTERVAL '1 month'"
