/*
 * Checks that the processor's parameter list mirrors parameter_table. The type choice comes first,
 * then one float parameter per floats row, in table order. Each float parameter's normalised
 * mapping must equal the table row's range exactly. The tests also pin down the table's lookups:
 * find searches only the float rows, and typeIndex accepts a type name in upper or lower case. A
 * final test checks that every readout's number and unit stay within half a last digit of the
 * value across each range.
 */
#include "TestSupport.h"

#include "engine/TarnParameters.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ParameterTable, TheHostSeesTheTableInItsOrderWithTheSameMapping)
{
    TarnProcessor p;
    const auto& params = p.getParameters();
    // The table's id list covers the type parameter plus every float row, so its size must equal
    // the host's parameter count.
    ASSERT_EQ ((size_t) params.size(), parameter_table::ids.size());

    auto* type = dynamic_cast<juce::AudioParameterChoice*> (params[0]);
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->getParameterID(), parameter_table::typeId);
    EXPECT_EQ (type->choices, TarnProcessor::typeNames);
    EXPECT_EQ (type->getIndex(), parameter_table::defaultType);

    for (size_t i = 0; i < parameter_table::floats.size(); ++i)
    {
        const auto& row = parameter_table::floats[i];
        SCOPED_TRACE (row.id);
        // Float row i is host parameter i + 1, because index 0 is the type choice; ids follows the
        // same offset.
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (params[(int) i + 1]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), row.id);
        EXPECT_EQ (juce::String (parameter_table::ids[i + 1]), juce::String (row.id));
        // find returns a pointer to the row inside floats itself, not to a copy, so the addresses
        // must match.
        EXPECT_EQ (parameter_table::find (row.id), &row);

        // Saved states, presets and automation hold normalised values: the mapping must not
        // move by a single bit.
        const auto range = row.range();
        // The 257 points k / 256 are exact in float, so both sides get identical input, and
        // EXPECT_EQ compares the results bit for bit in both directions.
        for (int step = 0; step <= 256; ++step)
        {
            const auto norm = (float) step / 256.0f;
            EXPECT_EQ (param->convertFrom0to1 (norm), range.convertFrom0to1 (norm)) << norm;
            const auto plain = range.convertFrom0to1 (norm);
            EXPECT_EQ (param->convertTo0to1 (plain), range.convertTo0to1 (plain)) << plain;
        }
    }

    // find covers only the float rows: the type id and an id not in the table both give nullptr.
    EXPECT_EQ (parameter_table::find (parameter_table::typeId), nullptr);
    EXPECT_EQ (parameter_table::find ("Decay"), nullptr);
}

TEST (ParameterTable, TypeNamesAreFoundInAnyCaseAndNothingElseIs)
{
    for (size_t t = 0; t < parameter_table::typeNames.size(); ++t)
    {
        const juce::String name (parameter_table::typeNames[t]);
        EXPECT_EQ (parameter_table::typeIndex (name), (int) t);
        EXPECT_EQ (parameter_table::typeIndex (name.toLowerCase()), (int) t);
    }
    // Partial, extended, space-padded, numeric and unknown names all give -1, so a name must match
    // whole and untrimmed.
    for (auto other : { "", "HAL", "HALLS", " HALL", "1", "CAVE" })
        EXPECT_EQ (parameter_table::typeIndex (other), -1) << other;

    // The list joins the names in table order with the given separator and adds no separator at
    // either end.
    EXPECT_EQ (parameter_table::typeNameList (", "), "ROOM, HALL, CHAMBER, PLATE, DARK, GATED");
}

TEST (ParameterTable, EveryReadoutShowsItsValueInItsUnitAcrossTheRange)
{
    // Whatever way a readout rounds, the number it shows, in the unit it names, lies within
    // half a last digit of the value, and the unit is the parameter's (or kHz for its hertz).
    for (const auto& row : parameter_table::floats)
    {
        const auto range = row.range();
        for (int step = 0; step <= 200; ++step)
        {
            const auto v = range.convertFrom0to1 ((float) step / 200.0f);
            const auto text = parameter_table::readout (row, v);
            SCOPED_TRACE (juce::String (row.id) + " at " + juce::String (v, 6) + ": " + text);

            // A readout is a number, one space, then a unit. The number may hold only digits and a
            // point: no sign and no exponent.
            const auto number = text.upToFirstOccurrenceOf (" ", false, false);
            const auto unit = text.fromFirstOccurrenceOf (" ", false, false);
            ASSERT_TRUE (number.containsOnly ("0123456789.")) << number;

            const auto kilo = unit == "kHz";
            EXPECT_TRUE (unit == row.unit || (kilo && juce::String (row.unit) == "Hz")) << unit;

            const auto decimals = number.containsChar ('.') ? number.fromFirstOccurrenceOf (".", false, false).length() : 0;
            const auto shown = number.getDoubleValue() * (kilo ? 1000.0 : 1.0);
            // This is half a unit of the last shown digit, scaled to hertz for kHz. For example,
            // "2.35 kHz" has 2 decimals, shows 2350, and allows v to be within 0.005 * 1000 = 5 Hz
            // of that.
            const auto halfStep = 0.5 * std::pow (10.0, -decimals) * (kilo ? 1000.0 : 1.0);
            // The 1.0001 factor leaves room for float error when a value falls exactly half a
            // digit from the shown number.
            EXPECT_LE (std::abs (shown - (double) v), halfStep * 1.0001);
        }
    }
}
