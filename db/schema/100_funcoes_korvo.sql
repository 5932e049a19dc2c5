-- Session settings: dates read and written day, month, year.
CREATE FUNCTION korvo.set_nls_parameters() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('DateStyle', 'ISO, DMY', false);
    PERFORM set_config('IntervalStyle', 'postgres', false);
END
$$;

CREATE FUNCTION pkg_korvo.set_empresa(p_empresa numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('korvo.empresa', COALESCE(p_empresa::text, ''), false);
END
$$;

CREATE FUNCTION pkg_korvo.get_empresa() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT NULLIF(current_setting('korvo.empresa', true), '')::numeric
$$;

CREATE FUNCTION pkg_korvo.get_no_insert() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT no_insert FROM korvo.usuario_permissao WHERE usuario = upper(session_user::text)
$$;

CREATE FUNCTION pkg_korvo.get_no_update() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT no_update FROM korvo.usuario_permissao WHERE usuario = upper(session_user::text)
$$;

CREATE FUNCTION pkg_korvo.get_no_delete() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT no_delete FROM korvo.usuario_permissao WHERE usuario = upper(session_user::text)
$$;

CREATE FUNCTION korvo.permissao_empresa(p_empresa numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT CASE
             WHEN NOT EXISTS (SELECT 1 FROM korvo.usuario_empresa WHERE usuario = upper(session_user::text)) THEN 1
             WHEN EXISTS (SELECT 1 FROM korvo.usuario_empresa
                           WHERE usuario = upper(session_user::text) AND codigo_empresa = p_empresa) THEN 1
             ELSE 0
           END
$$;

-- The user's message for a server error: the message registered for the
-- constraint or text that the error names, else the error's own text without
-- the server's prefixes.
CREATE FUNCTION pkg_erro.mensagem_erro(p_erro text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_texto text := btrim(COALESCE(p_erro, ''));
    v_constraint text;
    v_msg text;
BEGIN
    v_texto := regexp_replace(v_texto, '^(ERROR|ERRO|FATAL):\s*', '');
    v_constraint := substring(v_texto from 'constraint "([^"]+)"');
    IF v_constraint IS NOT NULL THEN
        SELECT mensagem INTO v_msg FROM korvo.erro_mensagem WHERE lower(chave) = lower(v_constraint);
        IF v_msg IS NOT NULL THEN
            RETURN v_msg;
        END IF;
    END IF;
    SELECT mensagem INTO v_msg
      FROM korvo.erro_mensagem
     WHERE strpos(lower(v_texto), lower(chave)) > 0
     ORDER BY length(chave) DESC
     LIMIT 1;
    RETURN COALESCE(v_msg, v_texto);
END
$$;

-- Text without leading, trailing or repeated blanks.
CREATE FUNCTION korvo.retira_espacos(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT NULLIF(btrim(regexp_replace(p_texto, ' {2,}', ' ', 'g')), '')
$$;

CREATE FUNCTION korvo.tira_acento(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT translate(p_texto,
        'ÁÀÂÃÄÅáàâãäåÉÈÊËéèêëÍÌÎÏíìîïÓÒÔÕÖóòôõöÚÙÛÜúùûüÇçÑñÝýÿ',
        'AAAAAAaaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuCcNnYyy')
$$;

-- Without accents, and without any other character outside printable ASCII.
CREATE FUNCTION korvo.sem_acento(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT regexp_replace(korvo.tira_acento(p_texto), '[^\x20-\x7E]', '', 'g')
$$;

CREATE FUNCTION korvo.so_numero(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT NULLIF(regexp_replace(p_texto, '[^0-9]', '', 'g'), '')
$$;

-- The characters of a CNPJ of the alphanumeric form (twelve of 0-9 and A-Z,
-- a letter among them, and two digits) without its punctuation; null for any
-- other text. Its digits alone would be another number: a numeric field of a
-- file takes it whole, to refuse it by name.
CREATE FUNCTION korvo.cnpj_alfanumerico(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT c FROM (SELECT translate(p_texto, './- ', '') AS c) x
     WHERE c ~ '^[0-9A-Z]{12}[0-9]{2}$' AND c ~ '[A-Z]'
$$;

-- CNPJ as 99.999.999/9999-99 and CPF as 999.999.999-99; anything else as it is.
CREATE FUNCTION korvo.formata_cnpj(p_cnpj text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    d text := regexp_replace(COALESCE(p_cnpj, ''), '[^0-9]', '', 'g');
BEGIN
    IF p_cnpj IS NULL THEN
        RETURN NULL;
    ELSIF length(d) = 14 THEN
        RETURN substr(d, 1, 2) || '.' || substr(d, 3, 3) || '.' || substr(d, 6, 3) || '/' ||
               substr(d, 9, 4) || '-' || substr(d, 13, 2);
    ELSIF length(d) = 11 THEN
        RETURN substr(d, 1, 3) || '.' || substr(d, 4, 3) || '.' || substr(d, 7, 3) || '-' || substr(d, 10, 2);
    END IF;
    RETURN btrim(p_cnpj);
END
$$;

-- A state registration in its state's usual mask ('9' stands for a digit).
-- Numbers of persons (RG), exempt numbers and numbers whose digit count does
-- not fit the mask are returned trimmed.
CREATE FUNCTION korvo.formata_rg_inscricao(p_inscricao text, p_tipo_pessoa text, p_uf text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    d text := regexp_replace(COALESCE(p_inscricao, ''), '[^0-9]', '', 'g');
    v_mask text;
    v_out text := '';
    i integer;
    k integer := 1;
BEGIN
    IF p_inscricao IS NULL THEN
        RETURN NULL;
    END IF;
    IF upper(COALESCE(p_tipo_pessoa, 'J')) = 'F' OR upper(btrim(p_inscricao)) = 'ISENTO' THEN
        RETURN btrim(p_inscricao);
    END IF;
    v_mask := CASE upper(p_uf)
        WHEN 'AC' THEN '99.999.999/999-99'
        WHEN 'AL' THEN '999999999'
        WHEN 'AP' THEN '999999999'
        WHEN 'AM' THEN '99.999.999-9'
        WHEN 'BA' THEN CASE WHEN length(d) = 8 THEN '999999-99' ELSE '9999999-99' END
        WHEN 'CE' THEN '99999999-9'
        WHEN 'DF' THEN '99999999999-99'
        WHEN 'ES' THEN '99999999-9'
        WHEN 'GO' THEN '99.999.999-9'
        WHEN 'MA' THEN '999999999'
        WHEN 'MT' THEN '9999999999-9'
        WHEN 'MS' THEN '99999999-9'
        WHEN 'MG' THEN '999.999.999/9999'
        WHEN 'PA' THEN '99-999999-9'
        WHEN 'PB' THEN '99999999-9'
        WHEN 'PR' THEN '99999999-99'
        WHEN 'PE' THEN CASE WHEN length(d) = 14 THEN '99.9.999.9999999-9' ELSE '9999999-99' END
        WHEN 'PI' THEN '999999999'
        WHEN 'RJ' THEN '99.999.99-9'
        WHEN 'RN' THEN CASE WHEN length(d) = 10 THEN '99.9.999.999-9' ELSE '99.999.999-9' END
        WHEN 'RS' THEN '999/9999999'
        WHEN 'RO' THEN '9999999999999-9'
        WHEN 'RR' THEN '99999999-9'
        WHEN 'SC' THEN '999.999.999'
        WHEN 'SP' THEN '999.999.999.999'
        WHEN 'SE' THEN '99999999-9'
        WHEN 'TO' THEN '99999999999'
        ELSE NULL END;
    IF v_mask IS NULL OR length(d) <> length(regexp_replace(v_mask, '[^9]', '', 'g')) THEN
        RETURN btrim(p_inscricao);
    END IF;
    FOR i IN 1 .. length(v_mask) LOOP
        IF substr(v_mask, i, 1) = '9' THEN
            v_out := v_out || substr(d, k, 1);
            k := k + 1;
        ELSE
            v_out := v_out || substr(v_mask, i, 1);
        END IF;
    END LOOP;
    RETURN v_out;
END
$$;

-- 'S' for a CNPJ (or CPF) whose check digits are right, 'N' otherwise.
CREATE FUNCTION korvo_mat.cnpj(p_cnpj text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    d text := regexp_replace(COALESCE(p_cnpj, ''), '[^0-9]', '', 'g');
    w1 integer[] := ARRAY[5,4,3,2,9,8,7,6,5,4,3,2];
    w2 integer[] := ARRAY[6,5,4,3,2,9,8,7,6,5,4,3,2];
    s integer;
    r integer;
    i integer;
BEGIN
    IF length(d) = 11 THEN
        IF d ~ '^(\d)\1{10}$' THEN RETURN 'N'; END IF;
        s := 0;
        FOR i IN 1 .. 9 LOOP s := s + substr(d, i, 1)::integer * (11 - i); END LOOP;
        r := (s * 10) % 11; IF r = 10 THEN r := 0; END IF;
        IF r <> substr(d, 10, 1)::integer THEN RETURN 'N'; END IF;
        s := 0;
        FOR i IN 1 .. 10 LOOP s := s + substr(d, i, 1)::integer * (12 - i); END LOOP;
        r := (s * 10) % 11; IF r = 10 THEN r := 0; END IF;
        RETURN CASE WHEN r = substr(d, 11, 1)::integer THEN 'S' ELSE 'N' END;
    END IF;
    IF length(d) <> 14 OR d ~ '^(\d)\1{13}$' THEN
        RETURN 'N';
    END IF;
    s := 0;
    FOR i IN 1 .. 12 LOOP s := s + substr(d, i, 1)::integer * w1[i]; END LOOP;
    r := s % 11; r := CASE WHEN r < 2 THEN 0 ELSE 11 - r END;
    IF r <> substr(d, 13, 1)::integer THEN RETURN 'N'; END IF;
    s := 0;
    FOR i IN 1 .. 13 LOOP s := s + substr(d, i, 1)::integer * w2[i]; END LOOP;
    r := s % 11; r := CASE WHEN r < 2 THEN 0 ELSE 11 - r END;
    RETURN CASE WHEN r = substr(d, 14, 1)::integer THEN 'S' ELSE 'N' END;
END
$$;

-- One audit row; its own failure is swallowed inside the exception block, so
-- the caller's transaction is left as it was.
CREATE FUNCTION korvo.grava_log_korvo(p_form text, p_action text, p_log text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    BEGIN
        INSERT INTO korvo.log_korvo (usuario, data, form, action, observacao)
        VALUES (upper(session_user::text), localtimestamp(0), p_form, p_action, p_log);
    EXCEPTION WHEN OTHERS THEN
        NULL;
    END;
END
$$;
