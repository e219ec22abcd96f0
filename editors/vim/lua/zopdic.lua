-- Neovim's side of the zopdic file type: one `zopdic lsp` server for every
-- dictionary buffer, started with the first of them.
--
--   g:zopdic_lsp          0 leaves the server off
--   g:zopdic_lsp_cmd      the command as a list, default { 'zopdic', 'lsp' }
--   g:zopdic_lsp_no_maps  1 sets no mappings
--
-- <LocalLeader>l runs the lens of the line (the sample on a tag line).
--
-- Neovim 0.7 offers the server no position encodings, so positions are UTF-16.
local M = {}

local client_id = nil
local warned = false

local function command()
  local cmd = vim.g.zopdic_lsp_cmd
  if type(cmd) == 'string' then
    cmd = vim.split(cmd, '%s+', { trimempty = true })
  end
  if type(cmd) ~= 'table' or #cmd == 0 then
    cmd = { 'zopdic', 'lsp' }
  end
  return cmd
end

-- Mappings for what the server gives, where Neovim has none of its own (0.11 maps
-- K, grn, grr, gra and Ctrl-] itself); the key of the lens is mapped in every version.
local function set_maps(bufnr)
  if vim.g.zopdic_lsp_no_maps == 1 then
    return
  end
  local keys = { '<LocalLeader>l' }
  local actions = { vim.lsp.codelens.run }
  local undo = {}
  if vim.fn.has('nvim-0.11') == 0 then
    vim.list_extend(keys, { 'K', 'gd', 'gr', '<LocalLeader>r', '<LocalLeader>a' })
    vim.list_extend(actions, { vim.lsp.buf.hover, vim.lsp.buf.definition,
      vim.lsp.buf.references, vim.lsp.buf.rename, vim.lsp.buf.code_action })
    vim.bo[bufnr].omnifunc = 'v:lua.vim.lsp.omnifunc'
    vim.bo[bufnr].tagfunc = 'v:lua.vim.lsp.tagfunc'
    table.insert(undo, 'setlocal omnifunc< tagfunc<')
  end
  for i, lhs in ipairs(keys) do
    vim.keymap.set('n', lhs, actions[i], { buffer = bufnr, silent = true })
    table.insert(undo, "execute 'silent! nunmap <buffer> " .. lhs .. "'")
  end
  local before = vim.b[bufnr].undo_ftplugin
  if before ~= nil and before ~= '' then
    table.insert(undo, 1, before)
  end
  vim.b[bufnr].undo_ftplugin = table.concat(undo, ' | ')
end

local function attached(bufnr)
  local clients = vim.lsp.get_clients and vim.lsp.get_clients({ bufnr = bufnr })
    or vim.lsp.buf_get_clients(bufnr)
  for _, client in pairs(clients) do
    if client.name == 'zopdic' then
      return client
    end
  end
  return nil
end

-- Before 0.10 Neovim shows an answer of no lenses by showing nothing new: the lens it
-- showed before stays on screen (comment out *Main and "sample" stays). So the plugin
-- asks for them itself, one request a buffer at a time, hands the answer to Neovim's
-- own handler and then, when there are none, clears the buffer's lenses from the
-- namespace that handler draws in.
local asking = {}

local function ask_lenses(client, bufnr)
  if asking[bufnr] then
    return
  end
  asking[bufnr] = true
  local params = { textDocument = vim.lsp.util.make_text_document_params(bufnr) }
  client.request('textDocument/codeLens', params, function(err, result, ctx, config)
    asking[bufnr] = nil
    vim.lsp.codelens.on_codelens(err, result, ctx, config)
    if err == nil and (result == nil or next(result) == nil)
        and vim.api.nvim_buf_is_valid(bufnr) then
      local ns = vim.api.nvim_create_namespace('vim_lsp_codelens:' .. ctx.client_id)
      vim.api.nvim_buf_clear_namespace(bufnr, ns, 0, -1)
    end
  end, bufnr)
end

-- The lens ("sample" on each tag line). Neovim asks for lenses only when told to,
-- and 0.7 refreshes only the current buffer: so the buffer's lenses are asked for
-- when it is entered, when the cursor rests, and when insert mode ends.
local function refresh_lenses(bufnr)
  local client = attached(bufnr)
  if client and client.server_capabilities and client.server_capabilities.codeLensProvider
      and bufnr == vim.api.nvim_get_current_buf() then
    if vim.fn.has('nvim-0.10') == 0 then
      ask_lenses(client, bufnr)
    else
      vim.lsp.codelens.refresh({ bufnr = bufnr })
    end
  end
end

local function watch_lenses(bufnr)
  local group = vim.api.nvim_create_augroup('zopdic_lens', { clear = false })
  vim.api.nvim_clear_autocmds({ group = group, buffer = bufnr })
  vim.api.nvim_create_autocmd({ 'BufEnter', 'CursorHold', 'InsertLeave' }, {
    group = group,
    buffer = bufnr,
    callback = function()
      refresh_lenses(bufnr)
    end,
  })
  local before = vim.b[bufnr].undo_ftplugin
  vim.b[bufnr].undo_ftplugin = (before ~= nil and before ~= '' and before .. ' | ' or '')
    .. 'silent! autocmd! zopdic_lens * <buffer>'
  refresh_lenses(bufnr)
end

local function set_buffer(bufnr)
  set_maps(bufnr)
  watch_lenses(bufnr)
end

-- Starts the server when none is running and attaches the buffer to it. Returns the
-- client's id, or nil when the server cannot be started.
function M.attach(bufnr)
  -- The file type set again: the buffer is attached, and gets its mappings back.
  local client = attached(bufnr)
  if client then
    set_buffer(bufnr)
    return client.id
  end
  local cmd = command()
  if vim.fn.executable(cmd[1]) == 0 then
    if not warned then
      warned = true
      -- In the language of the editor's messages, as the plugin's other messages.
      vim.notify(vim.fn['zopdic#Message']('no server', cmd[1]), vim.log.levels.WARN)
    end
    return nil
  end
  local name = vim.api.nvim_buf_get_name(bufnr)
  local config = {
    name = 'zopdic',
    cmd = cmd,
    root_dir = name ~= '' and vim.fn.fnamemodify(name, ':p:h') or vim.fn.getcwd(),
    on_attach = function(_, attached_bufnr)
      set_buffer(attached_bufnr)
    end,
  }
  -- From 0.8 on, vim.lsp.start finds the running server itself.
  if vim.lsp.start then
    return vim.lsp.start(config, {
      bufnr = bufnr,
      reuse_client = function(client)
        return client.name == 'zopdic'
      end,
    })
  end
  client = client_id and vim.lsp.get_client_by_id(client_id)
  if not client or client.is_stopped() then
    client_id = vim.lsp.start_client(config)
    if not client_id then
      return nil
    end
  end
  vim.lsp.buf_attach_client(bufnr, client_id)
  return client_id
end

return M
