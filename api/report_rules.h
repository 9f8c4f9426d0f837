/* The rules that reports come from: one row per distinct check of the
 * reader and the checker, with its stable name, its severity, whether the
 * check counts it as a problem, where its message text goes when no
 * report sink is installed, and what it checks. The list exists once
 * (report_rules.cpp); code refers to a rule by its enumerator. Internal to
 * the library; the table is exported as dravik_rule_count/dravik_rule_at. */
#ifndef DRAVIK_API_REPORT_RULES_H
#define DRAVIK_API_REPORT_RULES_H

#include <cstdint>

#include "ko4dr_dravik.h"

namespace dravik {

enum class Rule : uint16_t {
    /* The library check: choosing the tables. */
    TopNotLibrary,
    TechnologyMissing,
    TechnologyNotString,
    TechnologyExtraString,
    TechnologySpecified,
    TechnologyNoString,
    TechnologySimple,
    TechnologyValueType,
    DelayModelMissing,
    DelayModelComplex,
    DelayModelSpecified,
    DelayModelNotString,
    DelayModelOrder,
    NoSyntaxTables,
    SyntaxTablesAvailable,
    SyntaxTablesChosen,
    /* The group walk and the attribute checks. */
    GroupNameCount,
    AttrNotAllowed,
    DefineWrongGroup,
    DefineNotSimple,
    DefineValueType,
    GroupNotAllowed,
    UserGroupNoName,
    UserGroupWrongParent,
    AttrShouldBeComplex,
    AttrShouldBeSimple,
    AttrValueKind,
    AttrOutOfRange,
    AttrEnumValue,
    AttrNotNumeric,
    AttrNotBooleanText,
    ArgsTooMany,
    ArgsTooFew,
    ArgNotString,
    ArgBadCharacters,
    ArgBoolean,
    DefineCellAreaValue,
    InternalBadType,
    /* Tables against their templates; template breakpoints. */
    TableTemplateMissing,
    TableNoValues,
    TableIndexNotString,
    TableScalarValues,
    TableRowCount,
    TableRowNotString,
    TableRowLength,
    TableOneRowExpected,
    TableIndex1Missing,
    TemplateIndexValue,
    TemplateIndexNegative,
    TemplateReferences,
    NomVoltageMismatch,
    OutputCurrentTemplateVariable,
    /* Pins, buses, bundles, ff_bank widths. */
    DirectionConflict,
    DriverTypePair,
    DriverTypeInputPin,
    InterfaceTimingBlackBox,
    BusTypeMissing,
    BusTypeEmpty,
    BusTypeNotFound,
    BundleMembersFirst,
    BundleMembersMissing,
    FfBankWidthMissing,
    NextStateNotString,
    NextStateEmpty,
    FfBankWidthMismatch,
    FfBankUnknownObject,
    /* Timing, clear/preset, level shifters, retention. */
    TimingDelayAndPropagation,
    TimingDelayWithoutTransition,
    ClearPresetVar,
    LevelShifterAttr,
    LevelShifterRanges,
    RetentionPowerGatingCell,
    RetentionPowerGatingPin,
    RetentionMapToLogic,
    RetentionPinDirection,
    /* Output-current vectors. */
    VectorIndexValue,
    VectorIndexNegative,
    VectorNoValues,
    VectorValuesValue,
    VectorSampleSign,
    VectorSampleZero,
    VectorSamplePrecision,
    VectorSampleCount,
    VectorPeakAtStart,
    ReferenceTimeNegative,
    ReferenceTimeTemplateVariable,
    ReferenceTimeIndexMissing,
    ReferenceTimeIndexType,
    ReferenceTimeTransitionAxis,
    ReferenceTimeMismatch,
    VectorDuplicate,
    VectorGridGap,
    /* The reader. */
    SyntaxError,
    GroupNameInUse,
    GroupNameInvalid,
    GroupNameAddFailed,
    LexerColonSpace,
    LexerCurlySameLine,
    LexerContinuationSpaces,
    LexerStrayText,
    LexerTokenQueue,
    LexerNulBytes,
    LexerUnterminatedString,
    LexerCommentTooLong,
    LexerIntegerRange,
    IncludeFile,
    IncludeNotFound,
    IncludeNested,
    FileCannotOpen,
    InputReadError,
    GzipTruncated,
    GzipCorrupt,
    Count /* the number of rules */
};

/* Where a rule's message text goes when no report sink is installed. */
enum class Channel : uint8_t {
    Handler, /* the message handler, first line and each continuation line */
    Stdout,  /* printed on standard output (the reader's lines) */
    Stderr,  /* printed on standard error */
};

/* Whether a report counts as a problem. */
enum class Counting : uint8_t {
    None,    /* it does not */
    Counted, /* the check counts it (check_error_count), and fails */
    Fails,   /* the check or the read fails with it, without a count */
};

struct RuleRow {
    Rule rule;
    const char *name; /* stable: short, lower-case, hyphenated */
    ko4drSeverityT severity;
    Counting counting;
    Channel channel;
    const char *description; /* one line */
};

/* The row of a rule. */
const RuleRow &rule_row(Rule rule);

} // namespace dravik

#endif
