-- lsp_test.lua -- Neovim's own LSP client on zopdic lsp, through the project's file type
-- plugin: the sample dictionary (read as cp932) and a UTF-8 dictionary. Run headless by
-- run.sh; a failed check ends Neovim with status 1.
local dir = vim.env.ZOPDIC_TEST_DIR
local t = require('checks')(10000)
local check, wait = t.check, t.wait

local function client_of(bufnr)
  local found = nil
  for _, c in pairs(vim.lsp.buf_get_clients(bufnr)) do
    if c.name == 'zopdic' and c.initialized then
      found = c
    end
  end
  return found
end

local function buffer_text(bufnr)
  return table.concat(vim.api.nvim_buf_get_lines(bufnr, 0, -1, false), '\n')
end

-- The lines of a hover at the cursor, through the same request that K makes.
local function hover_text(bufnr)
  local params = vim.lsp.util.make_position_params()
  local results = vim.lsp.buf_request_sync(bufnr, 'textDocument/hover', params, 5000) or {}
  for _, r in pairs(results) do
    if r.result and r.result.contents then
      return r.result.contents.value or ''
    end
  end
  return ''
end

-- What the server shows with window/showMessage, as Neovim's own handler shows it.
local shown = {}
local show = vim.lsp.handlers['window/showMessage']
vim.lsp.handlers['window/showMessage'] = function(err, result, ctx, config)
  table.insert(shown, result and result.message or '')
  return show(err, result, ctx, config)
end

local function diagnostic(bufnr, prefix)
  for _, d in ipairs(vim.diagnostic.get(bufnr)) do
    if d.message:sub(1, #prefix) == prefix then
      return d
    end
  end
  return nil
end

-- Checks one dictionary: the buffer, a line to add with a reference that has no tag and
-- the line (from 0) it goes before, the line (from 1, after it) of a reference to jump
-- from, the tag it leads to, what the hover on that tag shows, and what the lens on the
-- Main tag line shows when its key runs it (none: not tried).
local function exercise(path, expect)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  local bufnr = vim.api.nvim_get_current_buf()
  check(vim.bo.filetype == 'zopdic', path .. ': filetype is ' .. vim.bo.filetype)
  check(vim.bo.fileencoding == expect.encoding,
    path .. ': read as ' .. vim.bo.fileencoding .. ', not ' .. expect.encoding)
  if not wait(path .. ': the server', function() return client_of(bufnr) ~= nil end) then
    return
  end

  -- The lens on the Main tag line, shown by the plugin's refresh and run by its key.
  if expect.lens then
    local main = vim.fn.search('^\\*Main$', 'nw')
    wait(path .. ': the lens on line ' .. main, function()
      for _, lens in ipairs(vim.lsp.codelens.get(bufnr)) do
        if lens.range.start.line == main - 1 then
          return true
        end
      end
      return false
    end)
    vim.api.nvim_win_set_cursor(0, { main, 0 })
    local before = #shown
    vim.cmd('normal \\l')
    wait(path .. ': the maxims of the lens', function() return #shown > before end)
    local message = shown[#shown] or ''
    check(message:find(expect.lens, 1, true) ~= nil, path .. ': the lens showed "' .. message .. '"')
  end

  -- A diagnostic on the characters of $Gone, after characters of three UTF-8 bytes.
  vim.api.nvim_buf_set_lines(bufnr, expect.add_at, expect.add_at, false, { '表ソ $Gone' })
  wait(path .. ': the diagnostic of $Gone', function()
    return diagnostic(bufnr, 'reference to $Gone') ~= nil
  end)
  local d = diagnostic(bufnr, 'reference to $Gone')
  if d then
    check(d.lnum == expect.add_at and d.col == 7 and d.end_col == 12,
      path .. ': $Gone at ' .. d.lnum .. ':' .. d.col .. '-' .. d.end_col)
  end

  -- Go to definition moves the cursor to the tag line.
  local ref_line = expect.ref_line
  local col = vim.api.nvim_buf_get_lines(bufnr, ref_line - 1, ref_line, false)[1]:find('$' .. expect.tag, 1, true)
  vim.api.nvim_win_set_cursor(0, { ref_line, col })
  vim.lsp.buf.definition()
  wait(path .. ': definition', function() return vim.api.nvim_win_get_cursor(0)[1] ~= ref_line end)
  local line = vim.api.nvim_get_current_line()
  check(line:sub(2) == expect.tag and line:match('^[*+-]') ~= nil,
    path .. ': definition went to "' .. line .. '"')

  -- Hover on the tag line shows its words.
  local hover = hover_text(bufnr)
  check(hover:find(expect.words, 1, true) ~= nil, path .. ': hover "' .. hover .. '"')

  -- Rename changes every reference in the buffer.
  local before = select(2, buffer_text(bufnr):gsub('%$' .. expect.tag, ''))
  vim.lsp.buf.rename('Renamed_' .. expect.tag)
  wait(path .. ': rename', function() return buffer_text(bufnr):find('$' .. expect.tag, 1, true) == nil end)
  local text = buffer_text(bufnr)
  local after = select(2, text:gsub('%$Renamed_' .. expect.tag, ''))
  check(before > 0 and after == before, path .. ': ' .. before .. ' references, ' .. after .. ' renamed')
  check(text:find('\n[*+-]Renamed_' .. expect.tag .. '\n') ~= nil, path .. ': the tag line is renamed')
end

local function run(path, expect)
  local ok, err = pcall(exercise, path, expect)
  check(ok, path .. ': ' .. tostring(err))
end

run(dir .. '/kakugen.dic', {
  encoding = 'cp932', add_at = 42, ref_line = 42, tag = 'Beast', words = '`Beast`: 4 words, line 153',
})
run(dir .. '/mine.txt', {
  encoding = 'utf-8', add_at = 2, ref_line = 4, tag = 'Thing', words = '**plain tag** `Thing`: 2 words',
  lens = '猫と',
})

-- A file read with its bytes that are no UTF-8 kept as they are: Neovim sends them so and
-- counts each as one character, and the server reports each at its place as the byte of
-- Shift_JIS that it is, which Neovim writes back as it was.
local function undecoded(path)
  vim.cmd('edit ++enc=utf-8 ++bad=keep ' .. vim.fn.fnameescape(path))
  local bufnr = vim.api.nvim_get_current_buf()
  check(vim.bo.filetype == 'zopdic', path .. ': filetype is ' .. vim.bo.filetype)
  if not wait(path .. ': the server', function() return client_of(bufnr) ~= nil end) then
    return
  end
  wait(path .. ': the diagnostic of $Gone', function()
    return diagnostic(bufnr, 'reference to $Gone') ~= nil
  end)
  local function at(prefix, lnum, col, end_col)
    local d = diagnostic(bufnr, prefix)
    check(d ~= nil and d.lnum == lnum and d.col == col and d.end_col == end_col,
      path .. ': "' .. prefix .. '" at ' .. (d and (d.lnum .. ':' .. d.col .. '-' .. d.end_col) or 'none'))
  end
  at('the byte 0x80 is no character of Shift_JIS', 2, 0, 1)
  at('the lead byte 0x81 has no second byte', 2, 1, 2)
  at('reference to $Gone', 2, 3, 8)
  check(diagnostic(bufnr, 'saving from the editor') == nil, path .. ': a change on saving')
  -- A change after the bytes lands where Neovim put it.
  vim.api.nvim_buf_set_text(bufnr, 2, 2, 2, 2, { '$Q' })
  wait(path .. ': the diagnostic of $Q', function()
    return diagnostic(bufnr, 'reference to $Q,') ~= nil
  end)
  at('reference to $Q,', 2, 2, 4)
  at('reference to $Gone', 2, 5, 10)
end

local ok, err = pcall(undecoded, dir .. '/bytes.txt')
check(ok, 'bytes.txt: ' .. tostring(err))

t.finish()
