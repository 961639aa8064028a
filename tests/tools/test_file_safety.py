#!/usr/bin/env python3
"""velorin-tool against the files a careless or hostile user gives it: links, FIFOs,
devices, folders, huge and unreadable files, its own input as output, names full of
control bytes, an unwritable standard output and a write ended by a signal. Every
run has a time limit, so a command that blocks fails instead of hanging the suite.

    test_file_safety.py <path to velorin-tool> <path to the slow-fsync preload library>
"""
import os
import select
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOL = SLOW_FSYNC = None
LIMIT = 10  # seconds for any one run
RECORD = 977
NOBODY = 65534


def run(*args, cwd=None, stdout=subprocess.PIPE, umask=None, user=None, env=None):
    """Runs the tool; returns (status, stdout bytes, stderr text)."""
    r = subprocess.run([TOOL] + [str(a) for a in args], stdout=stdout, stderr=subprocess.PIPE, cwd=cwd,
                       timeout=LIMIT, preexec_fn=(lambda: os.umask(umask)) if umask is not None else None,
                       user=user, env=env)
    return r.returncode, r.stdout or b'', r.stderr.decode('utf-8', 'replace')


def record(name, colour=0):
    """A stored patch: the name bytes (up to 16), its 0, and 960 'no value' bytes except the colour."""
    params = bytearray([0x80] * 960)
    params[1] = colour
    return name.ljust(16, b'\0')[:16] + b'\0' + bytes(params)


def bank_file(names):
    data = bytearray(b'B\x01')
    for i in range(200):
        data += record(names[i] if i < len(names) else b'Slot %d' % (i + 1), i % 9)
    return bytes(data + bytes([0x80] * (204800 - len(data))))


def patch_file(name):
    return b'P\x01' + record(name) + bytes(1024 - 2 - RECORD)


class Folder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        os.chmod(self.dir, 0o755)  # the unreadable-file case runs as another user

    def tearDown(self):
        for root, dirs, files in os.walk(self.dir):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        self.tmp.cleanup()

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def write(self, name, data, mode=0o644):
        with open(self.path(name), 'wb') as f:
            f.write(data)
        os.chmod(self.path(name), mode)
        return self.path(name)

    def read(self, *names):
        with open(self.path(*names), 'rb') as f:
            return f.read()

    def listing(self, *names):
        return sorted(os.listdir(self.path(*names)))


# Commands that read a file: (what, arguments with IN standing for the bad input, exit status).
READERS = [
    ('patch info', ('patch', 'info', 'IN'), 1),
    ('patch show', ('patch', 'show', 'IN'), 1),
    ('patch diff, first', ('patch', 'diff', 'IN', 'good'), 2),
    ('patch diff, second', ('patch', 'diff', 'good', 'IN'), 2),
    ('patch convert', ('patch', 'convert', 'IN', 'out'), 1),
    ('patch autofill', ('patch', 'autofill', 'IN', 'out'), 1),
    ('bank list', ('bank', 'list', 'IN'), 1),
    ('bank extract', ('bank', 'extract', 'IN', '1', 'out'), 1),
]


class Reading(Folder):
    def test_special_huge_and_unreadable_inputs_are_refused_at_once_with_the_reason(self):
        os.mkfifo(self.path('fifo'))
        os.mkfifo(self.path('fed fifo'))
        os.mkdir(self.path('folder'))
        with open(self.path('sparse'), 'wb') as f:
            f.truncate(2 << 30)
        os.symlink('/dev/zero', self.path('zero link'))
        self.write('secret', patch_file(b'secret'), mode=0)
        self.write('good', patch_file(b'good'))
        # Holds the FIFO open for writing without writing: a blocking read would wait for ever.
        held = os.open(self.path('fed fifo'), os.O_RDWR | os.O_NONBLOCK)
        self.addCleanup(os.close, held)
        as_other = NOBODY if os.geteuid() == 0 else None  # root reads anything
        inputs = [  # (what, path, reason in the message, user)
            ('FIFO without a writer', self.path('fifo'), 'FIFO', None),
            ('FIFO with a silent writer', self.path('fed fifo'), 'FIFO', None),
            ('folder', self.path('folder'), 'folder', None),
            ('/dev/zero', '/dev/zero', 'character device', None),
            ('link to /dev/zero', self.path('zero link'), 'character device', None),
            ('2 GB sparse file', self.path('sparse'), 'too large (2147483648 bytes', None),
            ('missing', self.path('missing'), 'No such file', None),
            ('unreadable', self.path('secret'), 'Permission denied', as_other),
        ]
        for what, bad, reason, user in inputs:
            for command, args, status in READERS:
                with self.subTest(input=what, command=command):
                    argv = [bad if a == 'IN' else self.path(a) if a in ('good', 'out') else a for a in args]
                    try:
                        code, out, err = run(*argv, user=user)
                    except subprocess.TimeoutExpired:
                        self.fail('blocked')
                    self.assertEqual(code, status, err)
                    self.assertIn('Unable to read the file.', err)
                    self.assertIn(reason, err)
                    self.assertEqual(out, b'')
                    self.assertFalse(os.path.exists(self.path('out')))
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path('fifo')).st_mode))


# Commands that write OUT: (what, arguments).
WRITERS = [
    ('patch new', ('patch', 'new', 'OUT')),
    ('patch convert', ('patch', 'convert', 'GOOD', 'OUT')),
    ('patch compact', ('patch', 'compact', 'GOOD', 'OUT')),
    ('bank new', ('bank', 'new', 'OUT')),
    ('bank extract', ('bank', 'extract', 'BANK', '7', 'OUT')),
]


class Writing(Folder):
    def setUp(self):
        super().setUp()
        self.write('good', patch_file(b'good'))
        self.write('bank', bank_file([]))

    def argv(self, args, out):
        files = {'OUT': out, 'GOOD': self.path('good'), 'BANK': self.path('bank')}
        return [files.get(a, a) for a in args]

    def expected(self, args):
        """What the command writes into a plain new file."""
        code, _, err = run(*self.argv(args, self.path('reference')))
        self.assertEqual(code, 0, err)
        data = self.read('reference')
        os.unlink(self.path('reference'))
        return data

    def read_fifo(self, path, size, into):
        # Holding both ends keeps the FIFO open for the writer and the reading free of EOF races.
        fd = os.open(path, os.O_RDWR)
        data = b''
        deadline = time.monotonic() + LIMIT
        while len(data) < size and time.monotonic() < deadline:
            if select.select([fd], [], [], max(0.0, deadline - time.monotonic()))[0]:
                data += os.read(fd, size - len(data))
        os.close(fd)
        into.append(data)

    def test_targets_of_every_kind_are_written_by_the_rules(self):
        long_name = 'n' * 250

        def mode(p):
            return stat.S_IMODE(os.stat(p).st_mode)

        def link_to_file(w):
            os.mkdir(os.path.join(w, 'real'))
            with open(os.path.join(w, 'real', 'target'), 'wb') as f:
                f.write(b'old')
            os.chmod(os.path.join(w, 'real', 'target'), 0o600)
            os.symlink(os.path.join('real', 'target'), os.path.join(w, 'link'))
            return os.path.join(w, 'link')

        def check_link_to_file(w, expected):
            self.assertTrue(os.path.islink(os.path.join(w, 'link')))
            with open(os.path.join(w, 'real', 'target'), 'rb') as f:
                self.assertEqual(f.read(), expected)
            self.assertEqual(mode(os.path.join(w, 'real', 'target')), 0o600)
            self.assertEqual(sorted(os.listdir(os.path.join(w, 'real'))), ['target'])

        def fifo(w):
            os.mkfifo(os.path.join(w, 'fifo'))
            return os.path.join(w, 'fifo')

        def link_to_null(w):
            os.symlink('/dev/null', os.path.join(w, 'null'))
            return os.path.join(w, 'null')

        def folder(w):
            os.mkdir(os.path.join(w, 'folder'))
            with open(os.path.join(w, 'folder', 'inside'), 'wb') as f:
                f.write(b'kept')
            return os.path.join(w, 'folder')

        def check_folder(w, expected):
            with open(os.path.join(w, 'folder', 'inside'), 'rb') as f:
                self.assertEqual(f.read(), b'kept')
            self.assertEqual(os.listdir(os.path.join(w, 'folder')), ['inside'])

        def private_file(w):
            with open(os.path.join(w, 'private'), 'wb') as f:
                f.write(b'old')
            os.chmod(os.path.join(w, 'private'), 0o600)
            return os.path.join(w, 'private')

        def written(name, want_mode):
            def check(w, expected):
                with open(os.path.join(w, name), 'rb') as f:
                    self.assertEqual(f.read(), expected)
                self.assertEqual(mode(os.path.join(w, name)), want_mode)
            return check

        cases = [  # (what, prepare(folder) -> OUT, exit status, reason, check(folder, bytes), umask, left in folder)
            ('symlink to a 0600 file', link_to_file, 0, '', check_link_to_file, None, ['link', 'real']),
            ('FIFO without a reader', fifo, 1, 'nobody is reading',
             lambda w, e: self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(w, 'fifo')).st_mode)), None, ['fifo']),
            ('symlink to /dev/null', link_to_null, 0, '',
             lambda w, e: self.assertTrue(stat.S_ISCHR(os.stat('/dev/null').st_mode)), None, ['null']),
            ('folder', folder, 1, 'folder', check_folder, None, ['folder']),
            ('0600 file', private_file, 0, '', written('private', 0o600), 0o022, ['private']),
            ('new file, umask 077', lambda w: os.path.join(w, 'new'), 0, '', written('new', 0o600), 0o077, ['new']),
            ('new file, umask 022', lambda w: os.path.join(w, 'new'), 0, '', written('new', 0o644), 0o022, ['new']),
            ('250-character name', lambda w: os.path.join(w, long_name), 0, '', written(long_name, 0o644), 0o022,
             [long_name]),
        ]
        for command, args in WRITERS:
            expected = self.expected(args)
            for what, prepare, status, reason, check, umask, left in cases:
                with self.subTest(command=command, target=what):
                    work = tempfile.mkdtemp(dir=self.dir)
                    out = prepare(work)
                    try:
                        code, _, err = run(*self.argv(args, out), umask=umask)
                    except subprocess.TimeoutExpired:
                        self.fail('blocked')
                    self.assertEqual(code, status, err)
                    self.assertIn(reason, err)
                    if status:
                        self.assertIn('Unable to write the file.', err)
                    check(work, expected)
                    # Nothing beside the target: no temporary file, no link replaced by a file.
                    self.assertEqual(sorted(os.listdir(work)), left)
                    self.assertEqual(os.path.islink(out), os.path.basename(out) in ('link', 'null'))

    def test_a_fifo_with_a_reader_gets_every_byte(self):
        for command, args in WRITERS:
            with self.subTest(command):
                expected = self.expected(args)
                os.mkfifo(self.path('fifo'))
                got = []
                reader = threading.Thread(target=self.read_fifo, args=(self.path('fifo'), len(expected), got))
                reader.start()
                # The reader's open must come first: wait until the FIFO has one.
                deadline = time.monotonic() + LIMIT
                while time.monotonic() < deadline:
                    try:
                        os.close(os.open(self.path('fifo'), os.O_WRONLY | os.O_NONBLOCK))
                        break
                    except OSError:
                        time.sleep(0.001)
                code, _, err = run(*self.argv(args, self.path('fifo')))
                reader.join()
                self.assertEqual(code, 0, err)
                self.assertEqual(got[0], expected)
                self.assertTrue(stat.S_ISFIFO(os.lstat(self.path('fifo')).st_mode))
                os.unlink(self.path('fifo'))
                self.assertEqual(self.listing(), ['bank', 'good'])

    def test_output_onto_an_input_of_another_kind_is_refused(self):
        bank = self.read('bank')
        os.symlink('bank', self.path('bank link'))
        os.link(self.path('bank'), self.path('bank hard link'))
        cases = [  # (what, arguments, exit status)
            ('bank extract onto its bank', ('bank', 'extract', 'bank', '5', 'bank'), 1),
            ('through a symlink', ('bank', 'extract', 'bank', '5', 'bank link'), 1),
            ('through a hard link', ('bank', 'extract', 'bank hard link', '5', 'bank', '--record'), 1),
            ('patch convert onto itself (same kind)', ('patch', 'convert', 'good', 'good', '--record'), 0),
            ('patch autofill onto itself (same kind)', ('patch', 'autofill', 'good', 'good'), 0),
        ]
        for what, args, status in cases:
            with self.subTest(what):
                code, _, err = run(*args, cwd=self.dir)
                self.assertEqual(code, status, err)
                if status:
                    self.assertIn('it is the bank file being read', err)
                self.assertEqual(self.read('bank'), bank)
        self.assertEqual(self.read('good')[:2], b'P\x01')
        self.assertEqual(self.listing(), ['bank', 'bank hard link', 'bank link', 'good'])


# Names as stored and as they must be printed: on one line, nothing a terminal acts on.
NAMES = [(b'A' + bytes([b]) + b'Z', 'A' + {9: '\\t', 10: '\\n', 13: '\\r'}.get(b, '\\x%02x' % b) + 'Z')
         for b in list(range(1, 32)) + [127]] + [
    (b'\x1b[31mRED', '\\x1b[31mRED'),
    (b'\x1b]0;title\x07', '\\x1b]0;title\\x07'),
    (b'C1 \xc2\x9b2J', 'C1 \\xc2\\x9b2J'),
    (b'bad \xff\xfe', 'bad \\xff\\xfe'),
    (b'cut \xc3', 'cut \\xc3'),
    (b'overlong \xc0\xaf', 'overlong \\xc0\\xaf'),
    (b'rlo \xe2\x80\xae', 'rlo \\xe2\\x80\\xae'),
    (b'back\\slash', 'back\\\\slash'),
    ('café ☃'.encode(), 'café ☃'),
]


class Names(Folder):
    def assert_clean(self, out, separators='\n'):
        text = out.decode('utf-8')  # valid UTF-8 throughout
        for ch in text:
            self.assertTrue(ch in separators or (ord(ch) >= 0x20 and not 0x7f <= ord(ch) <= 0x9f), repr(ch))
        return text

    def test_bank_list_prints_every_name_escaped_on_one_line(self):
        bank = self.write('bank', bank_file([n for n, _ in NAMES]))
        code, out, err = run('bank', 'list', bank)
        self.assertEqual(code, 0, err)
        lines = self.assert_clean(out).split('\n')
        self.assertEqual(lines[-1], '')
        self.assertEqual(len(lines) - 1, 200)
        for i, (_, shown) in enumerate(NAMES):
            with self.subTest(shown):
                self.assertTrue(lines[i].startswith('%3d  %s ' % (i + 1, shown)), lines[i])

    def test_patch_commands_escape_names_and_keep_tsv_columns(self):
        for stored, shown in NAMES:
            with self.subTest(shown):
                p = self.write('p', patch_file(stored))
                q = self.write('q', patch_file(b'plain'))
                code, out, err = run('patch', 'info', p)
                self.assertEqual(code, 0, err)
                self.assertIn('name: %s\n' % shown, self.assert_clean(out))
                code, out, err = run('patch', 'show', p)
                self.assertEqual(code, 0, err)
                self.assertIn('Name: %s\n' % shown, self.assert_clean(out))
                code, out, err = run('patch', 'diff', p, q, '--tsv')
                self.assertEqual(code, 1, err)
                lines = self.assert_clean(out, '\n\t').split('\n')[:-1]
                self.assertEqual(lines[0].split('\t'), ['name', '', '', '', '', shown, '', 'plain'])
                self.assertEqual({len(line.split('\t')) for line in lines}, {8})

    def test_file_names_in_messages_are_escaped(self):
        bad = self.path('\x1b[2Jgone\n')
        code, out, err = run('patch', 'info', bad)
        self.assertEqual(code, 1)
        self.assertIn('\\x1b[2Jgone\\n: Unable to read the file.', err)
        self.assertNotIn('\x1b', err)


class OutputErrors(Folder):
    def test_an_unwritable_standard_output_is_a_failure(self):
        p = self.write('p', patch_file(b'one'))
        q = self.write('q', patch_file(b'two'))
        bank = self.write('bank', bank_file([]))
        cases = [  # (arguments, exit status)
            (('metapatch',), 1),
            (('patch', 'info', p), 1),
            (('patch', 'show', p), 1),
            (('patch', 'show', p, '--tsv'), 1),
            (('patch', 'diff', p, q), 2),
            (('bank', 'list', bank), 1),
            (('patch', 'new', self.path('r'), '--random'), 1),
            (('bank', 'new', self.path('rb'), '--random'), 1),
            (('patch', 'autofill', p, self.path('a')), 1),
            (('--help',), 1),
            (('patch', '--help'), 1),
            (('patch', 'info', '--help'), 1),
        ]
        with open('/dev/full', 'wb') as full:
            for args, status in cases:
                with self.subTest(args):
                    code, _, err = run(*args, stdout=full)
                    self.assertEqual(code, status, err)
                    self.assertIn('cannot write to standard output (No space left on device)', err)

    def test_a_closed_standard_output_is_a_failure_and_never_a_file(self):
        p = self.write('p', patch_file(b'one'))
        r = subprocess.run(['sh', '-c', 'exec "$0" "$@" >&-', TOOL, 'patch', 'new', self.path('n'), '--random'],
                           stderr=subprocess.PIPE, timeout=LIMIT)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'Bad file descriptor', r.stderr)
        self.assertEqual(len(self.read('n')), 1024)
        self.assertEqual(self.listing(), ['n', 'p'])

    def test_a_failed_write_prints_no_success(self):
        p = self.write('p', patch_file(b'one'))
        nowhere = self.path('no such folder', 'x')
        for args in (('patch', 'new', nowhere, '--random'), ('bank', 'new', nowhere, '--random', '--seed', '4'),
                     ('patch', 'compact', p, nowhere)):
            with self.subTest(args):
                code, out, err = run(*args)
                self.assertEqual((code, out), (1, b''), err)
                self.assertIn('Unable to write the file. (No such file or directory)', err)


class Interrupted(Folder):
    def test_a_write_ended_by_a_signal_keeps_the_old_file_and_no_temporary(self):
        os.mkdir(self.path('out'))
        mark = self.path('fsync reached')
        env = dict(os.environ, LD_PRELOAD=SLOW_FSYNC, VRE_SLOW_FSYNC_MARK=mark,
                   ASAN_OPTIONS=os.environ.get('ASAN_OPTIONS', '') + ':verify_asan_link_order=0')
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for args in (('patch', 'new', 'OUT', '--random'), ('bank', 'new', 'OUT')):
                with self.subTest(signal=sig.name, command=args[:2]):
                    old = self.write(os.path.join('out', 'file'), b'old contents', mode=0o640)
                    proc = subprocess.Popen([TOOL] + [old if a == 'OUT' else a for a in args], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    deadline = time.monotonic() + LIMIT
                    while not os.path.exists(mark) and time.monotonic() < deadline and proc.poll() is None:
                        time.sleep(0.002)
                    self.assertTrue(os.path.exists(mark), 'the write never reached fsync')
                    self.assertEqual(len(self.listing('out')), 2)  # the temporary file is there
                    proc.send_signal(sig)
                    try:
                        proc.wait(timeout=LIMIT)
                    finally:
                        proc.kill()
                        proc.stderr.close()
                    self.assertEqual(proc.returncode, -sig)
                    self.assertEqual(self.listing('out'), ['file'])
                    self.assertEqual(self.read('out', 'file'), b'old contents')
                    os.unlink(mark)


class CommandLine(Folder):
    def test_groups_list_their_commands(self):
        for group, others in (('patch', 'bank'), ('bank', 'patch')):
            with self.subTest(group):
                code, out, err = run(group)
                self.assertEqual((code, out), (2, b''))
                self.assertIn('%s list' % group if group == 'bank' else 'patch info', err)
                code, out, err = run(group, '--help')
                self.assertEqual(code, 0, err)
                text = out.decode()
                self.assertIn('exit status', text)
                listed = [line.split()[:2] for line in text.splitlines() if line.startswith('  ' + group + ' ')]
                self.assertGreaterEqual(len(listed), 3)
                self.assertFalse([line for line in text.splitlines() if line.startswith('  ' + others)])
                code, out, err = run(group, 'frobnicate')
                self.assertEqual(code, 2)
                self.assertIn('unknown command', err)

    def test_every_command_has_help(self):
        code, out, _ = run('--help')
        self.assertEqual(code, 0)
        commands = [line.split()[:2] for line in out.decode().splitlines() if line.startswith('  ') and
                    not line.startswith('      ')]
        commands = [c[:1] if c[0] == 'metapatch' else c for c in commands]
        self.assertGreaterEqual(len(commands), 12)
        for c in commands:
            for args in (c + ['--help'], c + ['x', '--help', 'y']):
                with self.subTest(args):
                    code, out, err = run(*args, cwd=self.dir)
                    self.assertEqual(code, 0, err)
                    self.assertTrue(out.decode().startswith('usage: velorin-tool %s' % ' '.join(c)))
                    self.assertIn('exit status', out.decode())
        self.assertEqual(self.listing(), [])

    def test_unknown_options_are_refused_never_taken_for_files(self):
        p = self.write('p', patch_file(b'one'))
        cases = [  # (arguments, exit status, words in the message)
            (('patch', 'new', '--bogus'), 2, ['unknown option "--bogus"']),
            (('patch', 'info', '-x'), 2, ['unknown option "-x"']),
            (('bank', 'list', '--all', 'p'), 2, ['unknown option "--all"']),
            (('patch', 'convert', 'p', '-o'), 2, ['unknown option "-o"']),
            (('patch', 'new', 'x', '--seed'), 2, ['--seed needs a value']),
            (('patch', 'new', 'x', '--random', '--random'), 2, ['--random is given twice']),
            (('patch', 'new', 'x', '--random=yes'), 2, ['--random takes no value']),
            (('patch', 'new', 'x', '--seed', '5'), 2, ['--seed goes with --random']),
            (('patch', 'new', 'x', '--random', '--seed', '-5'), 2, ['--seed takes a whole number']),
            (('patch', 'info', 'p', 'q'), 2, ['too many arguments']),
            (('patch', 'info'), 2, ['missing arguments']),
            (('bank', 'extract', 'b', '0', 'x'), 2, ['SLOT must be a number from 1 to 200']),
            (('metapatch', 'extra'), 2, ['too many arguments']),
            # What does not parse as an option still is not a file name.
            (('patch', 'new', '---x'), 2, ['unknown option "---x"']),
            (('bank', 'extract', 'b', '-5', 'x'), 2, ['unknown option "-5"']),
            (('patch', 'show', 'p', '--tsv=true'), 2, ['--tsv takes no value']),
            (('patch', 'new', 'x', '--random', '--seed=', '5'), 2, ['--seed needs a value']),
            (('patch', 'new', 'x', '--random', '--seed', '0x10'), 2, ['--seed takes a whole number']),
            (('patch', 'mutate', 'p', 'x', '--amount', '5', '--amount', '6'), 2, ['--amount is given twice']),
            (('patch', 'mutate', 'p', 'x', '--keep-mappings', '--amount', '5', '--keep-mappings'), 2,
             ['--keep-mappings is given twice']),
            # The library's commands follow the same rules, before any library is opened.
            (('library', 'stats', '--json', '--json', '--library', 'lib'), 2, ['--json is given twice']),
            (('library', 'search', 'x', '--bogus', '--library', 'lib'), 2, ['unknown option "--bogus"']),
            (('library', 'stats', 'extra', '--library', 'lib'), 2, ['too many arguments ("extra" is one too many)']),
            (('library', 'import', '--library', 'lib'), 2, ['missing arguments']),
            (('patch', 'show', 'missing'), 1, ['Unable to read the file.']),
            (('patch', 'diff', 'missing', 'p'), 2, ['Unable to read the file.']),
        ]
        for args, status, words in cases:
            with self.subTest(args):
                code, out, err = run(*args, cwd=self.dir)
                self.assertEqual((code, out), (status, b''), err)
                for w in words:
                    self.assertIn(w, err)
                if 'Unable to read the file.' not in words:
                    self.assertIn('usage: velorin-tool ' + ' '.join(args[:2 if args[0] != 'metapatch' else 1]), err)
                self.assertEqual(self.listing(), ['p'])

    def test_double_dash_lets_a_file_name_start_with_a_dash(self):
        code, out, err = run('patch', 'new', '--random', '--seed', '3', '--', '-p', cwd=self.dir)
        self.assertEqual((code, out), (0, b'seed 3\n'), err)
        code, out, err = run('patch', 'info', '--', '-p', cwd=self.dir)
        self.assertEqual(code, 0, err)
        self.assertIn(b'name: Random', out)
        code, out, err = run('patch', 'new', '--seed=3', '--random', 'q', cwd=self.dir)
        self.assertEqual((code, out), (0, b'seed 3\n'), err)
        self.assertEqual(self.read('q'), self.read('-p'))


if __name__ == '__main__':
    TOOL = sys.argv.pop(1)
    SLOW_FSYNC = sys.argv.pop(1)
    unittest.main()
