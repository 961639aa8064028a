"""The fixed sizes of the patch format and the naming rules of the generated C++, shared
by the reader, the checker and the writer of the metapatch tables."""

PARAM_SIZE = 960
SECTION_COUNT = 5
MODULE_MAX = 32
PARAM_MAX = 32
SHORT_MAX = 8
FILLER = 32
UID_TABLE = 128
PRESENTATION_SECTIONS = 8
PRESENTATION_MODULES = 8
KINDS = {'continuous': 0, 'integer': 1, 'ordinal': 2}

# Members every generated accessor class has besides the parameters.
ACCESSOR_MEMBERS = {'param', 'meta', 'data_'}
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
