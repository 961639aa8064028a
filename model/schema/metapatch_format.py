"""The fixed sizes of the patch format and the naming rules of the generated C++, shared
by the reader, the checker and the writer of the metapatch tables. The sizes reach the
C++ code through the generated metapatch_constants.h, so this is their only source."""

PARAM_SIZE = 960  # parameter bytes of a patch
SECTION_COUNT = 5
MODULE_COUNT = 64  # module instances of a patch, over all sections
MODULE_MAX = 32  # instances of one section; also the length of a display order
PARAM_MAX = 32  # parameters (bytes) of one module instance
SHORT_MAX = 8  # characters of a short name
FILLER = 32  # fills display orders; also the first additional mapping destination
UID_TABLE = 128  # entries of a uid-to-order table, and its "no value" answer
GROUP_NONE = 255  # the group of a value that belongs to none
PRESENTATION_SECTIONS = 8
PRESENTATION_MODULES = 8
KINDS = {'continuous': 0, 'integer': 1, 'ordinal': 2}

# Members of the generated accessor classes besides the ones named after the schema:
# a module's accessor has one member a parameter, a section's one a module (when the
# section has no type byte), the patch's one a section.
ACCESSOR_MEMBERS = {'param', 'meta', 'data_'}
SECTION_ACCESSOR_MEMBERS = {'param', 'module', 'data_'}
PATCH_ACCESSOR_MEMBERS = {'param', 'section', 'section_param', 'data_'}
CPP_KEYWORDS = set('''alignas alignof and and_eq asm auto bitand bitor bool break case catch char char16_t
char32_t class compl const constexpr const_cast continue decltype default delete do double dynamic_cast
else enum explicit export extern false float for friend goto if inline int long mutable namespace new
noexcept not not_eq nullptr operator or or_eq private protected public register reinterpret_cast return
short signed sizeof static static_assert static_cast struct switch template this thread_local throw true
try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq'''.split())


class SchemaError(Exception):
    pass


def member(name):
    """The C++ member name of a schema identifier (a keyword gets a trailing underscore)."""
    return name + '_' if name in CPP_KEYWORDS else name


def value_constants(t):
    """The names and values of the constants a type marked "constants" gets, in order:
    one a value (its order), first and last of each group, and the value count."""
    out = [(v['id'], v['order']) for v in t['values']]
    for g in t['groups']:
        out.append((g['id'] + '_first', g['members'][0]))
        out.append((g['id'] + '_last', g['members'][-1]))
    out.append(('size', len(t['values'])))
    return out
