<?xml version="1.0" encoding="utf-8"?>
<!--
  Shows a tree document (favourites, the start page, a remote directory or
  the top-level index) as a page of links: each item's title as a link, its
  description, the newest headline of a feed item, and folders with their
  items below them.

  Everything in the document is data: titles and the user's own descriptions
  go out through xsl:value-of (escaped), descriptions from the web only
  through page:html (the program's sanitizer),
  an Href becomes a link only when it is http(s) or a plain relative
  reference, and the page's policy forbids scripts.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:page="urn:vantiro:page" exclude-result-prefixes="page">
  <xsl:output method="html" encoding="utf-8" indent="no" doctype-system="about:legacy-compat"/>

  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>

  <xsl:variable name="kind">
    <xsl:choose>
      <xsl:when test="/Tree/@Type = 'hot'">常用网站</xsl:when>
      <xsl:when test="/Tree/@Type = 'fav'">收藏夹</xsl:when>
      <xsl:when test="/Tree/@Type = 'url'">网络目录</xsl:when>
      <xsl:when test="/Tree/@Type = 'rss'">新闻订阅</xsl:when>
      <xsl:otherwise>导航</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:variable name="name">
    <xsl:choose>
      <xsl:when test="normalize-space(/Tree/@Title) != ''"><xsl:value-of select="normalize-space(/Tree/@Title)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$kind"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:variable name="updated">
    <xsl:choose>
      <xsl:when test="/Tree/@Updated != ''"><xsl:value-of select="page:date(/Tree/@Updated)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="page:modified()"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template match="/">
    <html lang="zh-CN">
      <head>
        <meta charset="utf-8"/>
        <meta http-equiv="Content-Security-Policy"
              content="default-src 'none'; style-src 'unsafe-inline'; img-src http: https: data:"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title><xsl:value-of select="$name"/></title>
        <style>
          :root { --bg: #f6f6f3; --card: #ffffff; --ink: #1f2328; --soft: #57606a; --faint: #8c959f;
                  --line: #e4e4e0; --accent: #0b63ce; --band: #17324d; }
          @media (prefers-color-scheme: dark) {
            :root { --bg: #16181b; --card: #1f2226; --ink: #e6e6e3; --soft: #b1b5ba; --faint: #80868d;
                    --line: #2e3237; --accent: #6cb0ff; --band: #0f2236; }
          }
          * { box-sizing: border-box; }
          html { -webkit-text-size-adjust: 100%; }
          body { margin: 0; background: var(--bg); color: var(--ink);
                 font-family: "Noto Sans CJK SC", "Source Han Sans SC", "PingFang SC", "Microsoft YaHei", "Noto Color Emoji", sans-serif;
                 font-size: 16px; line-height: 1.75; letter-spacing: .01em; text-rendering: optimizeLegibility; }
          a { color: var(--accent); text-decoration: none; }
          a:hover { text-decoration: underline; text-underline-offset: 3px; }
          .wrap { max-width: 760px; margin: 0 auto; padding: 0 24px; }
          header.masthead { background: var(--band); color: #f4f7fa; padding: 36px 0 28px; }
          header.masthead a, header.masthead .plain { color: #fff; }
          .kind { margin: 0 0 6px; font-size: 13px; letter-spacing: .12em; opacity: .7; }
          header h1 { margin: 0; font-size: 28px; line-height: 1.35; font-weight: 700; word-break: break-word; }
          .meta { margin: 12px 0 0; font-size: 13px; opacity: .85; display: flex; flex-wrap: wrap; gap: 4px 18px; }
          .meta .source { word-break: break-all; }
          .note { margin: 14px 0 0; padding: 8px 12px; border-radius: 6px; font-size: 13px;
                  background: rgba(255,255,255,.12); }
          main.wrap { padding-top: 28px; padding-bottom: 48px; }
          .plain { color: var(--soft); }
          .date { color: var(--faint); font-size: 13px; white-space: nowrap; }
          .date.as-written { font-style: italic; }
          .count { font-variant-numeric: tabular-nums; }
          .tag { display: inline-block; font-size: 12px; line-height: 1.6; color: var(--soft); border: 1px solid var(--line);
                 border-radius: 10px; padding: 0 8px; margin-left: 8px; vertical-align: 2px; }
          .empty { color: var(--faint); text-align: center; padding: 56px 0; }
          .desc { color: var(--ink); font-size: 16px; overflow-wrap: anywhere; }
          .desc p { margin: 0 0 .9em; }
          .desc img { max-width: 100%; height: auto; border-radius: 4px; vertical-align: middle; }
          .desc blockquote { margin: 0 0 .9em; padding: 2px 16px; border-left: 3px solid var(--line); color: var(--soft); }
          .desc pre { overflow-x: auto; padding: 12px 14px; border-radius: 6px; background: var(--bg); font-size: 14px; line-height: 1.55; }
          .desc code { font-family: "Noto Sans Mono CJK SC", "DejaVu Sans Mono", "Noto Color Emoji", monospace; font-size: .92em; }
          .desc table { border-collapse: collapse; margin: 0 0 .9em; max-width: 100%; display: block; overflow-x: auto; }
          .desc th, .desc td { border: 1px solid var(--line); padding: 4px 10px; }
          .desc h1, .desc h2, .desc h3, .desc h4, .desc h5, .desc h6 { font-size: 1.05em; margin: 1.1em 0 .5em; }
          .desc ul, .desc ol { padding-left: 1.6em; margin: 0 0 .9em; }
          .desc > :last-child { margin-bottom: 0; }
          footer { color: var(--faint); font-size: 12px; text-align: center; padding: 0 0 32px; }
          main > ul { list-style: none; margin: 0; padding: 0; display: grid; gap: 12px; }
          main > ul > li { background: var(--card); border: 1px solid var(--line); border-radius: 10px; padding: 14px 20px; }
          li > ul { list-style: none; margin: 10px 0 0 2px; padding: 0 0 0 14px; border-left: 2px solid var(--line); }
          li > ul > li { padding: 5px 0; }
          .title { font-size: 17px; font-weight: 600; }
          li > ul > li > .title { font-size: 15px; font-weight: 500; }
          .date { margin-left: 10px; }
          .desc { margin: 6px 0 0; color: var(--soft); font-size: 14px; line-height: 1.7; }
          .latest { margin: 4px 0 0; font-size: 14px; color: var(--soft); }
          .desc.text { white-space: pre-line; }
        </style>
      </head>
      <body>
        <header class="masthead">
          <div class="wrap">
            <xsl:if test="normalize-space(/Tree/@Title) != ''"><p class="kind"><xsl:value-of select="$kind"/></p></xsl:if>
            <h1>
              <xsl:call-template name="link">
                <xsl:with-param name="href" select="/Tree/@Href"/>
                <xsl:with-param name="text" select="$name"/>
              </xsl:call-template>
            </h1>
            <p class="meta">
              <xsl:if test="/Tree/TreeNode"><span class="count">共 <xsl:value-of select="count(/Tree/TreeNode)"/> 项</span></xsl:if>
              <xsl:if test="/Tree/@Type = 'url' and $updated != ''"><span class="updated">更新于 <xsl:value-of select="$updated"/></span></xsl:if>
              <xsl:if test="/Tree/@BaseURL != ''">
                <span class="source">来源：<xsl:call-template name="link">
                    <xsl:with-param name="href" select="/Tree/@BaseURL"/>
                    <xsl:with-param name="text" select="/Tree/@BaseURL"/>
                  </xsl:call-template></span>
              </xsl:if>
            </p>
            <xsl:if test="/Tree/@Omitted != '' and number(/Tree/@Omitted) &gt; 0">
              <p class="note omitted">另有 <xsl:value-of select="number(/Tree/@Omitted)"/> 项内容过多，没有收录。</p>
            </xsl:if>
          </div>
        </header>
        <main class="wrap">
          <xsl:choose>
            <xsl:when test="/Tree/TreeNode">
              <ul><xsl:apply-templates select="/Tree/TreeNode"/></ul>
            </xsl:when>
            <xsl:otherwise>
              <p class="empty">这里还没有内容。</p>
            </xsl:otherwise>
          </xsl:choose>
        </main>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="TreeNode">
    <li>
      <xsl:call-template name="link">
        <xsl:with-param name="href" select="@Href"/>
        <xsl:with-param name="text" select="@Title"/>
        <xsl:with-param name="class" select="'title'"/>
      </xsl:call-template>
      <xsl:if test="@Rss != ''"><span class="tag">订阅</span></xsl:if>
      <xsl:if test="@NodeSrc != '' and not(@Rss != '')"><span class="tag">目录</span></xsl:if>
      <xsl:if test="normalize-space(@Date) != ''"><span class="{page:date-class(@Date)}"><xsl:value-of select="page:date(@Date)"/></span></xsl:if>
      <xsl:variable name="desc" select="*[1][self::Desc]"/>
      <xsl:if test="$desc/@Title != ''">
        <p class="latest">最新：<xsl:call-template name="link">
            <xsl:with-param name="href" select="$desc/@Href"/>
            <xsl:with-param name="text" select="$desc/@Title"/>
          </xsl:call-template>
          <xsl:if test="normalize-space($desc/@Date) != ''"><span class="{page:date-class($desc/@Date)}"><xsl:value-of select="page:date($desc/@Date)"/></span></xsl:if>
        </p>
      </xsl:if>
      <xsl:if test="normalize-space($desc) != ''">
        <xsl:choose>
          <!-- From the web (a feed, a remote directory): HTML, made safe. -->
          <xsl:when test="/Tree/@Type = 'rss' or /Tree/@Type = 'url'">
            <div class="desc"><xsl:copy-of select="page:html(string($desc))"/></div>
          </xsl:when>
          <!-- The user's own words, typed in the properties dialog: text as written. -->
          <xsl:otherwise>
            <div class="desc text"><xsl:value-of select="$desc"/></div>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:if>
      <xsl:if test="TreeNode">
        <ul><xsl:apply-templates select="TreeNode"/></ul>
      </xsl:if>
    </li>
  </xsl:template>

  <!--
    A link when the address is safe to follow, plain text otherwise. The
    address is checked as the browser will read it: tabs and line breaks
    removed, surrounding spaces trimmed, letter case ignored, "\" taken as
    "/". Allowed: http:// and https://, and relative references (no scheme:
    no ":" before the first "/", "?" or "#") that do not start with "//",
    which would borrow this page's file: scheme for another host.
  -->
  <xsl:template name="link">
    <xsl:param name="href"/>
    <xsl:param name="text"/>
    <xsl:param name="class" select="''"/>
    <xsl:variable name="h" select="translate(normalize-space(translate($href, '&#9;&#10;&#13;', '')), concat($upper, '\'), concat($lower, '/'))"/>
    <xsl:variable name="scheme" select="substring-before($h, ':')"/>
    <xsl:variable name="safe" select="$h != '' and (starts-with($h, 'http://') or starts-with($h, 'https://')
        or (not(starts-with($h, '//'))
            and (not(contains($h, ':')) or contains($scheme, '/') or contains($scheme, '?') or contains($scheme, '#'))))"/>
    <xsl:variable name="label">
      <xsl:choose>
        <xsl:when test="normalize-space($text) != ''"><xsl:value-of select="$text"/></xsl:when>
        <xsl:when test="$href != ''"><xsl:value-of select="$href"/></xsl:when>
        <xsl:otherwise>（无标题）</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$safe">
        <a href="{$href}" class="{$class}"><xsl:value-of select="$label"/></a>
      </xsl:when>
      <xsl:otherwise>
        <span class="{$class} plain"><xsl:value-of select="$label"/></span>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
