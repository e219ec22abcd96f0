-- lens_test.lua -- Neovim's own LSP client runs the sample lens of zopdic lsp on a
-- dictionary whose sample takes a while, and asks for a hover meanwhile: the hover is
-- answered first, the sample when its child ends; with no tag line left the lenses go
-- from the screen. Run headless by run.sh; a failed check ends Neovim with status 1.
local dir = vim.env.ZOPDIC_TEST_DIR
local t = require('checks')(60000)
local check, wait = t.check, t.wait

local function exercise()
  vim.cmd('edit ' .. vim.fn.fnameescape(dir .. '/slow.dic'))
  local bufnr = vim.api.nvim_get_current_buf()
  local client = nil
  wait('the server', function()
    for _, c in pairs(vim.lsp.buf_get_clients(bufnr)) do
      if c.name == 'zopdic' and c.initialized then client = c end
    end
    return client ~= nil
  end)
  if not client then return end

  -- What comes back, in order: the sample's message (sent just before its answer) and
  -- the hover's answer.
  local order = {}
  local shown = nil
  vim.lsp.handlers['window/showMessage'] = function(_, result)
    table.insert(order, 'sample')
    shown = result.message
  end

  vim.lsp.codelens.refresh()
  wait('the lens', function() return #(vim.lsp.codelens.get(bufnr) or {}) > 0 end)
  vim.api.nvim_win_set_cursor(0, { 2, 1 })  -- on *Main, where the lens is
  vim.lsp.codelens.run()
  client.request('textDocument/hover', {
    textDocument = vim.lsp.util.make_text_document_params(bufnr),
    position = { line = 1, character = 2 },
  }, function(err, result)
    check(err == nil and result ~= nil, 'the hover was answered')
    table.insert(order, 'hover')
  end, bufnr)

  wait('the sample', function() return #order == 2 end)
  check(order[1] == 'hover', 'answered in the order ' .. table.concat(order, ', '))
  check(shown ~= nil and shown ~= '', 'the sample showed "' .. tostring(shown) .. '"')

  -- No tag line left: the server gives no lens, and those on the screen go.
  local ns = vim.api.nvim_create_namespace('vim_lsp_codelens:' .. client.id)
  local function shown_lenses()
    return #vim.api.nvim_buf_get_extmarks(bufnr, ns, 0, -1, {})
  end
  vim.cmd('doautocmd InsertLeave')  -- the plugin's refresh
  wait('the lens on the screen', function() return shown_lenses() > 0 end)
  vim.api.nvim_buf_set_lines(bufnr, 1, -1, false, { '#*Main' })
  wait('the lens to go', function()
    vim.cmd('doautocmd InsertLeave')
    return shown_lenses() == 0
  end)
end

local ok, err = pcall(exercise)
check(ok, tostring(err))
t.finish()
